# The tool is run as a program: its path, and JSON parsing for its output.
if(TARGET ryapi)
  find_package(nlohmann_json 3 REQUIRED)
  add_dependencies(test_tools ryapi)
  # The inspector's reader is also tested on bytes, directly.
  target_sources(test_tools PRIVATE ${CMAKE_SOURCE_DIR}/tools/ryapi/inspect.cpp)
  target_include_directories(test_tools PRIVATE ${CMAKE_SOURCE_DIR}/tools/ryapi)
  target_compile_definitions(test_tools PRIVATE RYAPI_TOOL_PATH="$<TARGET_FILE:ryapi>")
  target_link_libraries(test_tools PRIVATE nlohmann_json::nlohmann_json util)
endif()
