# The programs of the outer project and what each must do, one call per
# program; SOURCES are paths in the framework's repository, copied into the
# outer project. LINK defaults to skelvane::sdk. A program with a STATE runs
# in a directory of its own with that text as state.json, its last argument
# (CMake reads a ';' in it as a list separator).
#   outside_case(<name> SOURCES <files>... [LINK <targets>...] [ARGS <arguments>...]
#                [STATE <text>] EXIT <code> [OUTPUT <regex>] [SAVED <regex>])
#   outside_case(<name> SOURCES <files>... REFUSED_AT_BUILD <regex>)
set(outside_case_values STATE EXIT OUTPUT SAVED REFUSED_AT_BUILD)
set(outside_case_lists SOURCES LINK ARGS)

outside_case(example-adapter SOURCES examples/adapter/main.cpp examples/adapter/example.h
             STATE [[{"conf":{"work":"capturing","code":3}}]] EXIT 3 SAVED [["note": "capturing lambda"]])
outside_case(example-author-test SOURCES examples/adapter/author_test.cpp examples/adapter/example.h
             LINK skelvane::sdk_testing EXIT 0 OUTPUT "\nall passed\n$")
outside_case(own-names SOURCES examples/adapter/outer/own_names.cpp LINK log flag meta iox utf8 strfmt
             EXIT 0 OUTPUT "^log flag meta iox utf8 strfmt\n$")
# Shapes an author may hand the framework: an enumeration over std::int64_t
# as the result (its value is the exit code), a state held through a
# std::shared_ptr, and a record that holds itself, refused at build time.
set(author_job_done "^{\n  \"job\": {\n    \"status\": \"done\"\n  }\n}\n$")
outside_case(enum-result SOURCES examples/author-cases/enum_result.cpp
             STATE [[{"job":{"status":"queued"}}]] EXIT 5 OUTPUT "^$" SAVED "${author_job_done}")
outside_case(shared-state SOURCES examples/author-cases/shared_state.cpp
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
outside_case(shared-param SOURCES examples/author-cases/shared_param.cpp
             STATE [[{"job":{"status":"queued"}}]] EXIT 0 OUTPUT "^$" SAVED "${author_job_done}")
outside_case(threads-describe SOURCES examples/author-cases/threads_describe.cpp
             EXIT 0 OUTPUT "^40 of 40 records described, each from 8 threads at once\n$")
