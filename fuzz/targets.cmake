# The libraries each fuzz target links: set(fuzz_deps_<name> <targets...>)
