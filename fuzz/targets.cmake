# The libFuzzer targets, each fuzz/<name>_fuzz.cpp with seeds in
# fuzz/corpus/<name>: built by fuzz/CMakeLists.txt, run briefly by tests/fuzz.
set(ZF_FUZZ_TARGETS history route_answer neighbour_answer wake_on_answer link_frame icmp magic_listen)
