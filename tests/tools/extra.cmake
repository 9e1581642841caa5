# The tool is run as a program: its path, and JSON parsing for its output.
if(TARGET ryapi)
  find_package(nlohmann_json 3 REQUIRED)
  add_dependencies(test_tools ryapi)
  target_compile_definitions(test_tools PRIVATE RYAPI_TOOL_PATH="$<TARGET_FILE:ryapi>")
  target_link_libraries(test_tools PRIVATE nlohmann_json::nlohmann_json util)
endif()
