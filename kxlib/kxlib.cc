// kxlib: daily maintenance and path finder. Empty until they are built.
namespace kx::lib {}
