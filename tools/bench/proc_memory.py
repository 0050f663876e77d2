#!/usr/bin/env python3
"""Where a running process's memory is, in MiB, from /proc/PID/status and smaps:
resident (RSS) and its high-water mark (HWM), proportional (PSS: shared pages
split among the processes that map them), anonymous (heap, stacks: the
program's and the driver's own data), and the part of the RSS that is the GL
driver's code and data (Mesa's libraries, LLVM).

    tools/bench/proc_memory.py PID            RSS HWM PSS GL, four numbers
    tools/bench/proc_memory.py PID --words    one line in words
"""
import re
import sys

DRIVER_LIBRARIES = re.compile(r"libLLVM|_dri\.so|libgallium|libGLX_mesa|libglapi|libEGL_mesa|libz3")
MAPPING = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$")


def memory_of(pid):
    """KiB by kind: Rss, Pss, Anonymous, driver (the GL libraries' Rss), HWM."""
    with open("/proc/%s/status" % pid) as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    kib = {"Rss": 0, "Pss": 0, "Anonymous": 0, "driver": 0,
           "HWM": int(status["VmHWM"].split()[0])}
    name = ""
    with open("/proc/%s/smaps" % pid) as f:
        for line in f:
            head = MAPPING.match(line)
            if head:
                name = head.group(1)
                continue
            key, _, rest = line.partition(":")
            if key in ("Rss", "Pss", "Anonymous"):
                value = int(rest.split()[0])
                kib[key] += value
                if key == "Rss" and DRIVER_LIBRARIES.search(name):
                    kib["driver"] += value
    return {k: v / 1024 for k, v in kib.items()}


def main():
    if len(sys.argv) < 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) >= 2 else 2
    m = memory_of(sys.argv[1])
    if "--words" in sys.argv[2:]:
        print("RSS %.1f, PSS %.1f, anonymous %.1f, GL driver libraries %.1f MiB"
              % (m["Rss"], m["Pss"], m["Anonymous"], m["driver"]))
    else:
        print("%.1f %.1f %.1f %.1f" % (m["Rss"], m["HWM"], m["Pss"], m["driver"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
