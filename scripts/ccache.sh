# Sourced by the build scripts: ccache, in the user's own cache, gives a build the objects
# of any earlier one of the same sources and flags: of a second image set, of another
# clone. Paths under the checkout reach the compiler relative and the build folder is left
# out of the hash, so that a fresh clone finds what the last one compiled. The
# reproducible builds map both folders away (-ffile-prefix-map), always to the same names,
# so those options are left out of the hash too. The tests' paths into the build and the
# checkout are in small sources of each build's own (tests/support/test_paths.cmake), the only
# ones compiled anew. CMake takes the launcher from the environment when it first
# configures a build folder. Sets ccache_found when there is a ccache.
ccache_found=""
if command -v ccache >/dev/null; then
  ccache_found=1
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true CCACHE_IGNOREOPTIONS='-ffile-prefix-map=*'
  # ccache hashes the locale, which sets the language of the compiler's messages; the
  # release's script sets LC_ALL=C.UTF-8, so every build compiles in that locale and the
  # release finds the objects the other builds made.
  export CMAKE_C_COMPILER_LAUNCHER="env;LC_ALL=C.UTF-8;ccache"
  export CMAKE_CXX_COMPILER_LAUNCHER="env;LC_ALL=C.UTF-8;ccache"
fi
