# The skelvane adapter framework as an installed CMake package:
#   find_package(skelvane CONFIG REQUIRED)
# gives skelvane::sdk, which an adapter links, and skelvane::sdk_testing and
# skelvane::log_testing, which its tests link; the framework's other modules
# come with them. ICU is the one library they need from the system.
include(CMakeFindDependencyMacro)
find_dependency(ICU COMPONENTS uc)
include(${CMAKE_CURRENT_LIST_DIR}/skelvane-targets.cmake)
