# The libraries each fuzz target links: set(fuzz_deps_<name> <targets...>)
set(fuzz_deps_icon_path tarn_text)
set(fuzz_deps_recorder_text morvex_app)
set(fuzz_deps_live_game_data morvex_app)
set(fuzz_deps_portrait_catalog morvex_app)
set(fuzz_deps_zip_archive platform_os)
set(fuzz_deps_timeline platform_json)
set(fuzz_sources_timeline ${PROJECT_SOURCE_DIR}/src/timeline.cpp
  ${PROJECT_SOURCE_DIR}/src/game_summary.cpp ${PROJECT_SOURCE_DIR}/src/highlight.cpp)
set(fuzz_deps_icon_document tarn_text)
set(fuzz_deps_app_replies morvex_app)
set(fuzz_deps_image_png tarn_image)
set(fuzz_deps_image_jpeg tarn_image)
set(fuzz_deps_image_gif tarn_image)
set(fuzz_deps_image_webp tarn_image)
set(fuzz_deps_image_bmp_ico tarn_image)
set(fuzz_deps_svg_document tarn_image)
set(fuzz_deps_mask_batch tarn_text)
set(fuzz_deps_colr_glyph tarn_text)
set(fuzz_deps_outline_font tarn_text)
set(fuzz_deps_layout_engine platform_flexgrid)
set(fuzz_deps_x_settings platform_wsys)
set(fuzz_deps_bus_message platform_os fmt::fmt)
set(fuzz_deps_instance_message base)
set(fuzz_sources_instance_message ${PROJECT_SOURCE_DIR}/tarn/runtime/open_url/instance_message.cpp)
set(fuzz_deps_dev_options base)
set(fuzz_sources_dev_options ${PROJECT_SOURCE_DIR}/tarn/tooling/dev_options.cpp
  ${PROJECT_SOURCE_DIR}/tarn/tooling/dev_usage.cpp)
set(fuzz_deps_edit_buffer tarn_edit)
set(fuzz_deps_key_reports base fmt::fmt)
set(fuzz_sources_key_reports ${PROJECT_SOURCE_DIR}/tarn/runtime/input/side_chord.cpp
  ${PROJECT_SOURCE_DIR}/tarn/runtime/input/repeat_guard.cpp ${PROJECT_SOURCE_DIR}/tarn/states/key.cpp)
set(fuzz_deps_text_reshape platform_textlayout)
# The recorder's records and the settings reply, without the app around them.
set(app_settings_sources ${PROJECT_SOURCE_DIR}/src/settings_reply.cpp
  ${PROJECT_SOURCE_DIR}/src/settings.cpp ${PROJECT_SOURCE_DIR}/src/audio_settings.cpp
  ${PROJECT_SOURCE_DIR}/src/encoder_preset.cpp ${PROJECT_SOURCE_DIR}/src/ipc_response.cpp
  ${PROJECT_SOURCE_DIR}/src/ipc.cpp ${PROJECT_SOURCE_DIR}/src/ipc_message.cpp
  ${PROJECT_SOURCE_DIR}/src/daemon_dirs.cpp)
set(fuzz_deps_settings_reply platform_json platform_os)
set(fuzz_sources_settings_reply ${app_settings_sources})
set(fuzz_deps_json_records platform_json platform_os)
set(fuzz_sources_json_records ${app_settings_sources} ${PROJECT_SOURCE_DIR}/src/recorder_records.cpp)
set(fuzz_deps_media_source tarn_media)
