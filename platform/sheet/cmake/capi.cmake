# The C API layer calls exported functions by their type text through libffi.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XLSHEET_FFI REQUIRED IMPORTED_TARGET libffi)
target_link_libraries(xlsheet PRIVATE PkgConfig::XLSHEET_FFI)
