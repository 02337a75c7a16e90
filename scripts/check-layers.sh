#!/usr/bin/env bash
# Keeps the core's layering: the folders of src/core include each other without a cycle, and the
# core makes no OS calls and knows no Qt (those live in src/platform and src/gui); the desktop
# program and the platform code it builds on use no POSIX header, so that they build on Windows
# (POSIX calls live in src/platform/posix, Windows calls in src/platform/win32). Prints what breaks
# the rule and exits 1; prints nothing and exits 0 when the core is layered.
set -euo pipefail
cd "$(dirname "$0")/.."
core=src/core
status=0

# Folder-level include edges "from to" of the core.
edges=$(
  find "$core" -name '*.cpp' -o -name '*.hpp' | sort | while read -r file; do
    from=${file#"$core"/}; from=${from%%/*}
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' "$file" | sort -u |
      while read -r to; do
        if [ "$to" != "$from" ] && [ -d "$core/$to" ]; then echo "$from $to"; fi
      done
  done | sort -u
)
# tsort names the folders of a cycle when the graph has one.
if ! loops=$( { echo "$edges"; } | tsort 2>&1 >/dev/null); then
  echo "include cycle between folders of $core:"
  echo "$loops" | sed -n 's/^tsort: //p' | grep -v 'input contains a loop' | sed 's/^/  /'
  echo "  edges (folder -> folder it includes):"
  echo "$edges" | sed 's/^/    /'
  status=1
fi

# System headers that mean an OS call or a toolkit, and the calls themselves.
os_headers='<(unistd|fcntl|termios|poll|dirent|windows|winbase|io|direct|pthread)\.h>|<sys/|<Q[A-Za-z]+>|<Qt[A-Za-z]+/'
if hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*($os_headers)" "$core"); then
  echo "OS or toolkit headers in $core (they belong in src/platform or src/gui):"
  echo "$hits" | sed 's/^/  /'
  status=1
fi
# The desktop program, Qt's platform layer and the platform code shared by both systems.
posix_headers='<(unistd|fcntl|termios|poll|dirent|pthread|signal|pwd|grp)\.h>|<sys/|<arpa/|<netinet/'
shared=(src/gui src/platform/qt src/app/korvan_main.cpp)
shared+=($(find src/platform -maxdepth 1 -name '*.[ch]pp' | sort))
if hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*($posix_headers)" "${shared[@]}"); then
  echo "POSIX headers in code that must build on Windows (they belong in src/platform/posix):"
  echo "$hits" | sed 's/^/  /'
  status=1
fi
exit $status
