# Sourced by the scripts that make Release builds: release_flags ROOT prints
# the CMake arguments of the Debian package's compiler and linker flags, so that
# the package can be made from the same build the desk runs and the tests
# check. They are Debian's hardening from dpkg-buildflags (fortified
# functions, a strong stack protector, a read-only relocation table bound at
# start), without debug information: the package is stripped.
release_flags() {
  local root=$1 cxx ld
  # dpkg-buildflags maps the current folder out of the file names.
  cxx=$(cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS &&
        DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
  ld=$(cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
  cxx=$(tr '\n' ' ' <<<"$cxx" | sed -E 's/(^| )-g( |$)/ /g; s/  +/ /g; s/^ //; s/ $//')
  echo "-DCMAKE_CXX_FLAGS=$cxx"
  echo "-DCMAKE_EXE_LINKER_FLAGS=$ld"
  echo "-DCMAKE_MODULE_LINKER_FLAGS=$ld"
}
