#!/usr/bin/env python3
"""check_layers on small planted trees: each case writes a few files into a
temporary tree and expects the check to pass or to name the fault."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers")

# (what, {file: [included files]}, allow-list text, expected status, text
# the report must hold)
CASES = [
    ("layers that point down pass", {
        "base/result.h": [],
        "tarn-core/color.h": ["base/result.h"],
        "tarn-text/layout/run.h": ["tarn-core/color.h"],
        "tarn-text/atlas/atlas.cpp": ["tarn-text/layout/run.h"],
        "tarn/el/el.h": ["tarn-text/atlas/atlas.cpp", "tarn/states/cell.h"],
        "tarn/states/cell.h": [],
        "tarn/tests/el_test.cpp": ["tarn/el/el.h", "testing/temp_folder.h"],
        "testing/temp_folder.h": [],
    }, "", 0, ""),
    ("a cycle between two folders of a library fails", {
        "tarn-text/atlas/atlas.h": ["tarn-text/icon/icon.h"],
        "tarn-text/icon/icon.cpp": ["tarn-text/atlas/atlas.h"],
        "tarn-text/icon/icon.h": [],
    }, "", 1, "include cycle between the folders of tarn-text: tarn-text/atlas/ tarn-text/icon/"),
    ("a cycle through a library's own file fails", {
        "tarn-motion/trace.cpp": ["tarn-motion/scene/scene.h"],
        "tarn-motion/trace.h": [],
        "tarn-motion/scene/frame.cpp": ["tarn-motion/trace.h"],
        "tarn-motion/scene/scene.h": [],
    }, "", 1, "tarn-motion/scene/ tarn-motion/trace"),
    ("a cycle between the runtime's folders fails", {
        "tarn/runtime/commit/apply.cpp": ["tarn/runtime/paint/keep.h"],
        "tarn/runtime/paint/keep.cpp": ["tarn/runtime/commit/apply.h"],
        "tarn/runtime/paint/keep.h": [],
        "tarn/runtime/commit/apply.h": [],
    }, "", 1, "folders of tarn/runtime: tarn/runtime/commit/ tarn/runtime/paint/"),
    ("a cycle between a folder and its subfolder fails at any depth", {
        "tarn/runtime/paint/build/box.cpp": ["tarn/runtime/paint/keep.h"],
        "tarn/runtime/paint/build/box.h": [],
        "tarn/runtime/paint/keep.cpp": ["tarn/runtime/paint/build/box.h"],
        "tarn/runtime/paint/keep.h": [],
    }, "", 1, "include cycle between the folders of tarn/runtime/paint: "
       "tarn/runtime/paint/build/ tarn/runtime/paint/keep\n"
       "  tarn/runtime/paint/build/ -> tarn/runtime/paint/keep: "
       "tarn/runtime/paint/build/box.cpp:1 includes tarn/runtime/paint/keep.h"),
    ("a cycle through units of a folder deep in a library fails", {
        "tarn-text/raster/colr/paint.cpp": ["tarn-text/raster/colr/walk/node.h"],
        "tarn-text/raster/colr/paint.h": [],
        "tarn-text/raster/colr/walk/node.cpp": ["tarn-text/raster/colr/clip.h"],
        "tarn-text/raster/colr/walk/node.h": [],
        "tarn-text/raster/colr/clip.cpp": ["tarn-text/raster/colr/paint.h"],
        "tarn-text/raster/colr/clip.h": [],
    }, "", 1, "folders of tarn-text/raster/colr: tarn-text/raster/colr/clip "
       "tarn-text/raster/colr/paint tarn-text/raster/colr/walk/"),
    ("deep folders that point down pass", {
        "tarn-text/raster/colr/walk/node.cpp": ["tarn-text/raster/colr/clip.h",
                                                "tarn-text/raster/outline/band.h"],
        "tarn-text/raster/colr/clip.cpp": ["tarn-text/raster/outline/band.h"],
        "tarn-text/raster/colr/clip.h": [],
        "tarn-text/raster/outline/band.cpp": ["tarn-text/raster/outline/edges/edge.h"],
        "tarn-text/raster/outline/band.h": [],
        "tarn-text/raster/outline/edges/edge.h": [],
    }, "", 0, ""),
    ("a cycle between cousin folders fails in the folder that holds both", {
        "tarn-text/raster/colr/walk/node.cpp": ["tarn-text/raster/outline/band.h"],
        "tarn-text/raster/colr/walk/node.h": [],
        "tarn-text/raster/outline/band.cpp": ["tarn-text/raster/colr/walk/node.h"],
        "tarn-text/raster/outline/band.h": [],
    }, "", 1, "folders of tarn-text/raster: tarn-text/raster/colr/ tarn-text/raster/outline/"),
    ("paint's records include nothing of paint above them", {
        "tarn/runtime/paint/records/display_list.h": ["tarn/runtime/paint/records/keep_entry.h",
                                                      "tarn/runtime/paint/pixel_snap.h"],
        "tarn/runtime/paint/records/keep_entry.h": [],
        "tarn/runtime/paint/pixel_snap.h": [],
    }, "", 1, "tarn/runtime/paint/records/ includes what stands on it: "
       "tarn/runtime/paint/records/display_list.h:2 includes tarn/runtime/paint/pixel_snap.h"),
    ("paint's primitives stand on its records, its content on both, its units on all", {
        "tarn/runtime/paint/records/display_list.h": ["tarn/runtime/tree/painted_record.h"],
        "tarn/runtime/tree/painted_record.h": [],
        "tarn/runtime/paint/build/primitives/box.cpp": ["tarn/runtime/paint/records/display_list.h"],
        "tarn/runtime/paint/content/text.cpp": ["tarn/runtime/paint/build/primitives/box.h"],
        "tarn/runtime/paint/build/primitives/box.h": [],
        "tarn/runtime/paint/walk.cpp": ["tarn/runtime/paint/content/text.h",
                                        "tarn/runtime/paint/records/display_list.h"],
        "tarn/runtime/paint/content/text.h": [],
    }, "", 0, ""),
    ("paint's primitives do not include its content", {
        "tarn/runtime/paint/build/primitives/box.cpp": ["tarn/runtime/paint/content/text.h"],
        "tarn/runtime/paint/content/text.h": [],
    }, "", 1, "tarn/runtime/paint/build/ -> tarn/runtime/paint/content/ points up the floors"),
    ("files of one folder that include each other pass", {
        "src/timeline.h": ["src/timeline_row.h"],
        "src/timeline_row.h": ["src/timeline.h"],
    }, "", 0, ""),
    ("an include up the libraries' floors fails", {
        "tarn-core/color.h": ["tarn/el/el.h"],
        "tarn/el/el.h": [],
    }, "", 1, "tarn-core -> tarn points up the floors: tarn-core/color.h:1 includes tarn/el/el.h"),
    ("the renderer may not include tarn", {
        "tarn/render/cpu_boot/frame.h": ["tarn/runtime/paint/half_color.h"],
        "tarn/runtime/paint/half_color.h": [],
    }, "", 1, "tarn/render -> tarn points up the floors"),
    ("an include up tarn's folder floors fails", {
        "tarn/states/handlers.h": ["tarn/app/app_hooks.h"],
        "tarn/app/app_hooks.h": [],
    }, "", 1, "tarn/states/ -> tarn/app/ points up the floors"),
    ("a cycle between two libraries of one floor fails", {
        "tarn-text/context.h": ["tarn-motion/spring.h"],
        "tarn-motion/spring.cpp": ["tarn-text/context.h"],
        "tarn-motion/spring.h": [],
    }, "", 1, "include cycle between the folders of libraries: tarn-motion tarn-text"),
    ("a folder named build inside a library is read", {
        "tarn-core/build/color.h": ["tarn/el/el.h"],
        "tarn/el/el.h": [],
        "build/ci/generated.cpp": ["tarn/el/el.h"],
    }, "", 1, "tarn-core -> tarn points up the floors: tarn-core/build/color.h:1"),
    ("a source outside every library fails", {
        "tarn-widgets/button.h": [],
    }, "", 1, "tarn-widgets/button.h is in no library of the floors"),
    ("an allowed edge and an allowed cycle pass", {
        "tarn/states/handlers.h": ["tarn/runtime/handler_cx.h"],
        "tarn/runtime/handler_cx.h": [],
        "tarn/runtime/tree/retained_tree.cpp": ["tarn/runtime/focus/focus_state.h"],
        "tarn/runtime/focus/focus_state.cpp": ["tarn/runtime/tree/retained_tree.h"],
        "tarn/runtime/focus/focus_state.h": [],
        "tarn/runtime/tree/retained_tree.h": [],
    }, "tarn/states/ -> tarn/runtime/\n"
       "cycle tarn/runtime/tree/ tarn/runtime/focus/ tarn/runtime/frame/\n", 0, ""),
    ("an include up the runtime's floors fails", {
        "tarn/runtime/motion/flights.cpp": ["tarn/runtime/paint/paint_state.h"],
        "tarn/runtime/paint/paint_state.h": ["tarn/runtime/motion/motion_state.h"],
        "tarn/runtime/motion/motion_state.h": [],
    }, "", 1, "tarn/runtime/motion/ -> tarn/runtime/paint/ points up the floors: "
       "tarn/runtime/motion/flights.cpp:1 includes tarn/runtime/paint/paint_state.h"),
    ("folders of one runtime floor include each other, units of the runtime any folder", {
        "tarn/runtime/tree/key_index.cpp": ["tarn/runtime/key_index/key_paths.h"],
        "tarn/runtime/key_index/key_paths.h": [],
        "tarn/runtime/paint/keep.cpp": ["tarn/runtime/tree/retained_tree.h"],
        "tarn/runtime/tree/retained_tree.h": [],
        "tarn/runtime/runtime.h": ["tarn/runtime/paint/paint_state.h"],
        "tarn/runtime/paint/paint_state.h": [],
        "tarn/runtime/frame/run_frame.cpp": ["tarn/runtime/runtime.h"],
    }, "", 0, ""),
    ("an allowed edge lets an include up the runtime's floors pass", {
        "tarn/runtime/scroll/settle.cpp": ["tarn/runtime/paint/paint_state.h"],
        "tarn/runtime/paint/paint_state.h": [],
    }, "tarn/runtime/scroll/ -> tarn/runtime/paint/\n", 0, ""),
    ("an allowed cycle does not cover a folder it does not name", {
        "tarn/runtime/commit/apply.cpp": ["tarn/runtime/paint/keep.h"],
        "tarn/runtime/paint/keep.cpp": ["tarn/runtime/input/hit.h"],
        "tarn/runtime/input/hit.cpp": ["tarn/runtime/commit/apply.h"],
        "tarn/runtime/input/hit.h": [],
        "tarn/runtime/paint/keep.h": [],
        "tarn/runtime/commit/apply.h": [],
    }, "cycle tarn/runtime/commit/ tarn/runtime/paint/\n", 1, "tarn/runtime/input/"),
]


def plant(root, files):
    for path, includes in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.writelines(f'#include "{target}"\n' for target in includes)


class PlantedTrees(unittest.TestCase):

    def test_cases(self):
        for what, files, allow, status, text in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                plant(root, files)
                allow_path = os.path.join(root, "allow")
                with open(allow_path, "w", encoding="utf-8") as out:
                    out.write(allow)
                run = subprocess.run(
                    [sys.executable, SCRIPT, "--root", root, "--allow", allow_path],
                    capture_output=True, text=True, check=False)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertIn(text, run.stdout)


if __name__ == "__main__":
    unittest.main()
