# The libraries each fuzz target links: set(fuzz_deps_<name> <targets...>)
set(fuzz_deps_icon_path tarn_text)
set(fuzz_deps_json_records morvex_app)
set(fuzz_deps_recorder_text morvex_app)
