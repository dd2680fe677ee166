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
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
