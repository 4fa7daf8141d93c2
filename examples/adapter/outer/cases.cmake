# The programs of the outer project and what each must do, one call per
# program; SOURCES are paths in the framework's repository, copied into the
# outer project. LINK defaults to skelvane::sdk. A program with a STATE runs
# in a directory of its own with that text as state.json, its last argument
# (CMake reads a ';' in it as a list separator).
#   outside_case(<name> SOURCES <files>... [LINK <targets>...] [ARGS <arguments>...]
#                [STATE <text>] EXIT <code> [OUTPUT <regex>] [SAVED <regex>]
#                [STATIC_RUNTIME] [BY <ways>...])
#   outside_case(<name> SOURCES <files>... REFUSED_AT_BUILD <regex> [BY <ways>...])
# BY lists the ways of taking the framework that the program is built in,
# each a build of the project of its own: add_subdirectory (the default),
# FetchContent (the repository as its source) and find_package (the
# framework as the FetchContent build installed it). STATIC_RUNTIME sets the
# program's SKELVANE_STATIC_RUNTIME property: it must then need no shared
# ICU, libstdc++ or libgcc.
set(outside_case_options STATIC_RUNTIME)
set(outside_case_values STATE EXIT OUTPUT SAVED REFUSED_AT_BUILD)
set(outside_case_lists SOURCES LINK ARGS BY)

outside_case(example-adapter SOURCES examples/adapter/main.cpp examples/adapter/example.h STATIC_RUNTIME
             STATE [[{"conf":{"work":"capturing","code":3}}]] EXIT 3 SAVED [["note": "capturing lambda"]]
             BY add_subdirectory FetchContent find_package)
outside_case(example-author-test SOURCES examples/adapter/author_test.cpp examples/adapter/example.h
             LINK skelvane::sdk_testing EXIT 0 OUTPUT "\nall passed\n$" BY add_subdirectory find_package)
# The test reads the work function's log lines through the test logger.
outside_case(log-lines-test SOURCES examples/author-cases/log_lines_test.cpp examples/author-cases/job.h
             LINK skelvane::sdk_testing
             EXIT 0 OUTPUT "^[^\n]* \\[test\\] INFO: job queued\n$" BY add_subdirectory find_package)
# The project's own libraries named like the framework's modules, their
# headers and the framework's in one translation unit, linked before the
# framework and after it.
set(own_libraries log meta sdk flag iox utf8 strfmt jsonio jsontext logcore cliopt)
set(own_names_saved "\"own\": \"log meta sdk flag iox utf8 strfmt jsonio jsontext logcore cliopt\",\n *\"framework\": \"main.St\"")
outside_case(own-names-first SOURCES examples/adapter/outer/own_names.cpp LINK ${own_libraries} skelvane::sdk
             STATE [[{}]] EXIT 0 OUTPUT "^log and main.St\n$" SAVED "${own_names_saved}")
outside_case(own-names-last SOURCES examples/adapter/outer/own_names.cpp LINK skelvane::sdk ${own_libraries}
             STATE [[{}]] EXIT 0 OUTPUT "^log and main.St\n$" SAVED "${own_names_saved}")
# Shapes an author may hand the framework: an enumeration over std::int64_t
# as the result (its value is the exit code), a state held through a
# std::shared_ptr, and a record that holds itself, refused at build time.
set(author_job_done "^{\n  \"job\": {\n    \"status\": \"done\"\n  }\n}\n$")
outside_case(enum-result SOURCES examples/author-cases/enum_result.cpp examples/author-cases/job.h
             STATE [[{"job":{"status":"queued"}}]] EXIT 5 OUTPUT "^$" SAVED "${author_job_done}")
outside_case(shared-state SOURCES examples/author-cases/shared_state.cpp examples/author-cases/job.h
             STATE [[{"job":{"status":"queued"}}]] EXIT 0 OUTPUT "^$" SAVED "${author_job_done}")
outside_case(self-holding-record SOURCES examples/author-cases/self_holding_record.cpp
             REFUSED_AT_BUILD "Node::Kids.*a record cannot hold itself|a record cannot hold itself.*Node::Kids")
# A list of flags ("[]bool") read, changed and saved, and shown in the model;
# a work function that takes a std::shared_ptr to a state handed over as a
# plain pointer; and a test that describes records from eight threads at once.
outside_case(bool-list SOURCES examples/author-cases/bool_list.cpp
             STATE [[{"checks":{"passed":[true,false,null]}}]] EXIT 3 OUTPUT "^$"
             SAVED "^{\n  \"checks\": {\n    \"passed\": \\[\n      false,\n      true,\n      true,\n      true\n    \\]\n  }\n}\n$")
outside_case(bool-list-model SOURCES examples/author-cases/bool_list.cpp ARGS --model STATE "{}" EXIT 0
             OUTPUT "\n  \"model\": {\n    \"checks.passed\": {\n      \"description\": \"Which checks passed\",\n      \"type\": \"\\[\\]bool\"\n    }\n  }\n}\n$")
outside_case(shared-param SOURCES examples/author-cases/shared_param.cpp examples/author-cases/job.h
             STATE [[{"job":{"status":"queued"}}]] EXIT 0 OUTPUT "^$" SAVED "${author_job_done}")
outside_case(threads-describe SOURCES examples/author-cases/threads_describe_test.cpp
             EXIT 0 OUTPUT "^40 of 40 records described, each from 8 threads at once\n$")
