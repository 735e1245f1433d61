# lit configuration for the vextal-opt tests. Paths come from lit.site.cfg.py
# in the build tree; run through ctest (`lit`) or
# `python3 /usr/lib/llvm-14/build/utils/lit/lit.py -sv <build>/test`.
import os

import lit.formats

config.name = "Vextal"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".vx"]
config.excludes = ["lib", "CMakeLists.txt", "lit.cfg.py", "lit.site.cfg.py.in"]

if not hasattr(config, "vextal_obj_root"):
    lit_config.fatal("run lit on the build tree (<build>/test), not on the source tree")

config.test_source_root = config.vextal_src_root
config.test_exec_root = config.vextal_obj_root

# Tool names become absolute paths; the look-arounds keep words that merely
# contain a tool name (e.g. "cannot", "--not-an-option", "%count") untouched.
def tool(name, path):
    return (r"(?<![\w/.%-])" + name.replace("-", r"\-") + r"(?![\w/.-])", path)

config.substitutions.append(tool("vextal-opt", config.vextal_opt))
config.substitutions.append(tool("FileCheck", config.filecheck))
config.substitutions.append(tool("not", config.not_tool))
config.substitutions.append(tool("count", config.count_tool))

# Sanitizer settings of the caller (ctest, CI) reach the tools.
for var in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "HOME", "TMPDIR"):
    if var in os.environ:
        config.environment[var] = os.environ[var]
