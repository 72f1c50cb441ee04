#!/usr/bin/env python3
"""Renders the layout cases in headless Chromium and writes their boxes.

Each case in cases.py is a tree of nodes {"style": CSS text, "children":
[...]}; every node is a div with `box-sizing: border-box; display: flex` by
default. A node {"style": ..., "lines": width} stands for a text whose line
boxes have no height (a measured leaf of the engine): its div holds one
line with an inline-block of that width and no height, at font-size and
line-height 0. The output fixture holds each case with every node's border box
[x, y, width, height] relative to its parent's border box, as Chromium lays
it out. Run by hand when cases change; CI reads the committed fixture.

    tools/layout_fixtures/generate.py [output.json]
"""
import html
import json
import os
import subprocess
import sys
import tempfile

from cases import CASES

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "..", "platform", "flexgrid", "tests", "fixtures",
                           "chromium_cases.json")

PAGE_HEAD = """<!doctype html><html><head><style>
body { margin: 0; }
div { box-sizing: border-box; display: flex; border: 0 solid transparent; }
.case { display: block; position: absolute; left: 0; top: 0; }
</style></head><body>
"""

SCRIPT = """<script>
function boxes(el) {
  const r = el.getBoundingClientRect();
  const p = el.parentElement.getBoundingClientRect();
  const node = {box: [r.left - p.left, r.top - p.top, r.width, r.height]};
  const kids = Array.from(el.children).map(boxes);
  if (kids.length) node.children = kids;
  return node;
}
const out = {};
for (const c of document.querySelectorAll('.case')) out[c.id] = boxes(c.firstElementChild);
const pre = document.createElement('pre');
pre.id = 'out';
pre.textContent = JSON.stringify(out);
document.body.appendChild(pre);
</script></body></html>"""


LINE = '<div style="display:inline-block;width:%spx;height:0"></div>'


def render_node(node):
    style = node.get("style", "")
    if "lines" in node:
        return '<div style="%s">%s</div>' % (html.escape(style + ";font-size:0;line-height:0"),
                                             LINE % node["lines"])
    kids = "".join(render_node(k) for k in node.get("children", []))
    return '<div style="%s">%s</div>' % (html.escape(style), kids)


def merge(node, measured):
    out = {"style": node.get("style", "")}
    out["box"] = measured["box"]
    if "lines" in node:
        out["lines"] = node["lines"]
        return out
    kids = node.get("children", [])
    if kids:
        out["children"] = [merge(k, m) for k, m in zip(kids, measured["children"])]
    return out


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    cases = CASES
    body = []
    for name, case in cases.items():
        w, h = case["viewport"]
        body.append('<div class="case" id="%s" style="width:%dpx;height:%dpx">%s</div>' %
                    (name, w, h, render_node(case["root"])))
    page = PAGE_HEAD + "\n".join(body) + SCRIPT
    with tempfile.TemporaryDirectory() as tmp:
        page_path = os.path.join(tmp, "cases.html")
        with open(page_path, "w") as f:
            f.write(page)
        profile = os.path.join(tmp, "profile")
        os.mkdir(profile)
        # Chromium keeps crash reports and desktop settings in the home:
        # the run's own, which goes with the temporary folder.
        env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=tmp, XDG_CACHE_HOME=tmp)
        dom = subprocess.run(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--user-data-dir=" + profile, "--window-size=2000,2000",
             "--dump-dom", "file://" + page_path],
            check=True, capture_output=True, text=True, env=env).stdout
    start = dom.index('<pre id="out">') + len('<pre id="out">')
    measured = json.loads(html.unescape(dom[start:dom.index("</pre>", start)]))
    fixture = {}
    for name, case in cases.items():
        fixture[name] = {"viewport": case["viewport"], "root": merge(case["root"], measured[name])}
    # One case per line keeps the file small and its diffs readable.
    with open(out_path, "w") as f:
        f.write("{\n")
        names = sorted(fixture)
        for i, name in enumerate(names):
            f.write("%s: %s%s\n" % (json.dumps(name), json.dumps(fixture[name], sort_keys=True,
                                                                   separators=(",", ":")),
                                     "," if i + 1 < len(names) else ""))
        f.write("}\n")
    print("wrote %d cases to %s" % (len(fixture), out_path))


if __name__ == "__main__":
    main()
