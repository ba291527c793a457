# SPDX-License-Identifier: MIT
# The manual's Sphinx configuration: Markdown pages (MyST), the Python reference from the
# package's docstrings (autodoc), the C++ reference from the headers' comments (doxygen XML
# through breathe), and the plots the build draws with gnuplot. The CMake target `docs` runs it
# with KP_DOCS_BUILD (where the plots and doxygen's XML are) and KP_PYTHONPATH (the built
# package) set.
import os
import sys

from pygments.lexers.special import TextLexer
from sphinx.highlighting import lexers

build = os.environ.get("KP_DOCS_BUILD", "")
if os.environ.get("KP_PYTHONPATH"):
    sys.path.insert(0, os.environ["KP_PYTHONPATH"])

with open(os.path.join(os.path.dirname(__file__), "..", "VERSION")) as version_file:
    release = version = version_file.read().strip()

project = "kestrel"
author = "The kestrel developers"
copyright = "2026, The kestrel developers"

extensions = ["myst_parser", "sphinx.ext.autodoc", "breathe"]
source_suffix = {".md": "markdown"}
root_doc = "index"
exclude_patterns = ["_build"]
myst_heading_anchors = 3
myst_enable_extensions = ["colon_fence"]

html_theme = "furo"
html_title = f"kestrel {release}"
# The plots drawn at build time land at the site's root, beside the pages that show them.
html_extra_path = [os.path.join(build, "plots")] if build else []

breathe_projects = {"kestrel": os.path.join(build, "doxygen", "xml")} if build else {}
breathe_default_project = "kestrel"
breathe_default_members = ("members",)

autodoc_member_order = "bysource"
autodoc_typehints = "signature"

# The architecture's diagram is Mermaid, which the forge renders; here it shows as its text.
lexers["mermaid"] = TextLexer()
