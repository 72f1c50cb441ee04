#include "tarn/tooling/dev_options.h"

namespace tarn {

// The usage text of the developer command line, without its last line feed.
const std::string_view kDevUsage = R"usage(usage: <app> [window]
  --snap out.png        render offscreen (no window) at --at seconds
  --scene NAME          start from a named scene (--list-scenes)
  --playground [NAME]   open App::playground at launch, at a story; headless too
  --variant N|NAME      open --playground's story on a variant (1 is the first)
                        (--snap with --playground takes only the story's stage by default;
                        --out, --video and --strip frames are the whole window)
  --whole-window        --snap with --playground takes the whole window: list, stage and side
  --crop KEY            crop --snap to the element with that key or path (with --playground,
                        one on the stage, or anywhere in the window with --whole-window)
  --at SECONDS          virtual time of the snapshot/tree (default: end of frames or script);
                        mark:NAME or mark:NAME+0.5 for a script mark's time (also --start)
  --size WxH            viewport in points      --scale N   device scale (default 2)
  --theme dark|light    system appearance
  --scroll-bars MODE    scroll bars: when-scrolling (headless default), always, automatic
  --script FILE.json    timestamped input, replayed headless (move/down/up/tap/drag, keys,
                        {"focus":false}); a key with "repeat":true is a held key's auto-repeat;
                        {"type":"mark","name":N} marks a time;
                        {"type":"shortcut","chord":"cmd+space"} presses a chord through its
                        registered global shortcut handler, never on_key;
                        an object adds "displays" and "pointer" for place() (tarn-placed, --tree)
                        menu-pick with an "id" and menu-cancel answer a pop-up menu;
                        file-dialog with a "path" and file-dialog-cancel a file dialog
  --frames N --fps 60 --start S --out DIR     dump N frames from S seconds
  --video out.mp4       stream frames into ffmpeg (.mp4 H.264, .mov ProRes 4444, .webm VP9);
                        --frames N or --duration SECONDS|auto long (default auto: to the
                        script's "end" mark, or 1 s after its last event)
  --keys [CORNER]       draw keycaps for script keys and chords on frames (bottom-left default;
                        bottom, bottom-right, top-left, top, top-right); never in --tree
  --keys-theme auto|light|dark   cap colours (default auto: match the app's background)
  --pointer             draw a ripple where the script presses
  --desktop BACKDROP.png  draw every visible window at its placed frame, with corners and
                        shadows, over the backdrop (scaled to fill). The output is --size
                        points, else the script's primary display, else the backdrop's pixels
                        at --scale; script x/y are output points, keys go to the key window;
                        --window KEY picks the window --scene and --tree describe
  --strip out.png --crop x,y,w,h --every K    tile dumped frames into one image
                        (repeat --crop to stack several regions per frame; --cols N per row)
  --tree out.json       element tree with animated values
  --html out.html       the page as static HTML and CSS, at rest, for a web app's first paint
                        (no GPU); --html-widths 360,640,1000 lays it out at each width and
                        folds them into @media rules; --html-template FILE fills
                        <!-- tarn:css --> and <!-- tarn:body --> in FILE
  --trace out.jsonl     per-frame rects/opacity in motion-lint JSONL, with the tracks each frame
                        sampled (tk) and why it was animating (quality.why)
  --trace-all           trace unkeyed elements too, by path
  --native             trace native submissions; --frames N stops after N frames
  --realtime            headless: hold each frame until the wall clock reaches its time, and
                        print "tarn-mark NAME T" as the script passes each mark,
                        and run on_ready after the first frame, as a window does
  --first-pixels        report when the first GPU-complete offscreen pixels are readable
  --window KEY         select a window for headless tools (run_windows, App::window)
  --list-windows       list window keys using a deterministic virtual display
  --chrome              draw where macOS puts the traffic lights; list elements overlapping them
  --cpu-boot DIR        also paint the --snap frame on the CPU, as a window's first frame before
                        its GPU: DIR gets draw.bin, cpu.png and gpu.png, and the run prints
                        tarn-cpu-boot {json} (stage times, drift); --cpu-boot-threads N (6)
  other arguments are passed to the app (tarn::tooling::extra_args))usage";

}  // namespace tarn
