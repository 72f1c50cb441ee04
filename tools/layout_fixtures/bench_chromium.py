#!/usr/bin/env python3
"""The peer figures of bench/layout: Chromium laying out the history-shaped
tree (../shared/bench/history-tree.md) in headless mode.

Text leaves are boxes of the width the benchmark measures (7 px per
character) and 18 px high. Each measurement forces style and layout with
offsetHeight and is timed with performance.now() (Chromium coarsens it to
0.1 ms without cross-origin isolation, so the one-dirty and clean figures
are upper bounds). Prints median and minimum of 50 samples.
"""
import html
import os
import subprocess
import tempfile

ROWS = 909

PAGE = """<!doctype html><html><head><style>
body { margin: 0; }
div { box-sizing: border-box; display: flex; position: relative; flex-shrink: 0; flex-basis: auto;
      min-width: 0; min-height: 0; margin: 0; border: 0; flex-wrap: nowrap; }
.leaf { display: block; }
</style></head><body><div id="host"></div><script>
function lcg() { let s = 1; return () => { s = (Math.imul(s, 1664525) + 1013904223) >>> 0; return 6 + ((s >>> 16) % 35); }; }
function el(style, kids) { const d = document.createElement('div'); d.style.cssText = style;
  for (const k of kids || []) d.appendChild(k); return d; }
function leaf(w, h) { const d = el('width:' + w + 'px;height:' + h + 'px'); d.className = 'leaf'; return d; }
let title454 = null;
function build() {
  const next = lcg();
  const header = el('flex-direction:row;height:56px;column-gap:12px;align-items:center',
                    [0, 1, 2, 3].map(() => leaf(160, 40)));
  const rows = [];
  for (let r = 0; r < %ROWS%; r++) {
    const title = leaf(7 * next(), 18), subtitle = leaf(7 * next(), 18);
    if (r == 454) title454 = title;
    rows.push(el('flex-direction:row;padding:12px;column-gap:8px;align-items:center', [
      leaf(48, 48), el('flex-direction:column;row-gap:2px', [title, subtitle]), el('flex-grow:1'),
      el('flex-direction:column;row-gap:2px', [leaf(56, 12), leaf(56, 12), leaf(56, 12)]), leaf(32, 32)]));
  }
  const list = el('flex-direction:column;flex-grow:1;flex-shrink:1;flex-basis:0;overflow:scroll;scrollbar-width:none', rows);
  return el('flex-direction:column;width:1200px;height:800px;padding:16px', [header, list]);
}
function stats(xs) { xs.sort((a, b) => a - b); return {median: xs[xs.length >> 1], min: xs[0]}; }
const host = document.getElementById('host');
const full = [], dirty = [], clean = [];
let check = '';
for (let i = 0; i < 50; i++) {
  host.textContent = '';
  const root = build();
  host.appendChild(root);
  let t = performance.now(); root.offsetHeight; full.push(performance.now() - t);
  if (i == 0) {
    const list = root.children[1], p = list.children[0].children[0].getBoundingClientRect();
    const b = list.lastElementChild.children[4].getBoundingClientRect();
    check = [p.left, p.top, b.left, b.top].join(",");
  }
  for (let j = 0; j < 2; j++) {
    title454.style.width = (j ? 37 : 42) * 7 + 'px';
    t = performance.now(); root.offsetHeight; dirty.push(performance.now() - t);
  }
  t = performance.now(); root.offsetHeight; clean.push(performance.now() - t);
}
const pre = document.createElement('pre'); pre.id = 'out';
pre.textContent = JSON.stringify({full: stats(full), dirty: stats(dirty), clean: stats(clean), check});
document.body.appendChild(pre);
</script></body></html>"""


def main():
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "bench.html")
        with open(page, "w") as f:
            f.write(PAGE.replace("%ROWS%", str(ROWS)))
        profile = os.path.join(tmp, "profile")
        os.mkdir(profile)
        # Chromium keeps crash reports and desktop settings in the home:
        # the run's own, which goes with the temporary folder.
        env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=tmp, XDG_CACHE_HOME=tmp)
        dom = subprocess.run(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--window-size=1200,800", "--dump-dom", "file://" + page],
            check=True, capture_output=True, text=True, env=env).stdout
    start = dom.index('<pre id="out">') + len('<pre id="out">')
    print(html.unescape(dom[start:dom.index("</pre>", start)]))
    nodes = 7 + 11 * ROWS
    print("per node: divide the milliseconds by %d" % nodes)


if __name__ == "__main__":
    main()
