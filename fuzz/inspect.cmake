# The job inspector's reader lives in the tool.
find_package(nlohmann_json 3 REQUIRED)
target_sources(fuzz_inspect PRIVATE ${CMAKE_SOURCE_DIR}/tools/ryapi/inspect.cpp)
target_include_directories(fuzz_inspect PRIVATE ${CMAKE_SOURCE_DIR}/tools/ryapi)
target_link_libraries(fuzz_inspect PRIVATE nlohmann_json::nlohmann_json)
