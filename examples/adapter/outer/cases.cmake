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
