# Arriving in a sector and losing the ship: the exchange loop, the sign-on
# arrival, the mines, the sector fighters' challenge, the sector panel with
# its detections, and the ship's destruction.
kx_test(arrival_test arrival_test.cc)
target_link_libraries(arrival_test PRIVATE kxgametestkit)
kx_export_blocks(arrival_test)
