#!/usr/bin/env bash
# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Every command the documents give, run as written in a copy of the tree:
# each fenced block of README.md, docs/*.md, CONTRIBUTING.md and
# tests/README.md and each example of the manual page, as doc_block.sh --all
# finds them, so that a block a document gains is run or fails here.
#   sh       each top-level command (a line, or the lines a command spans)
#            in turn, one shell a block, cwd the copy: every one must exit 0
#            (a failure inside an && chain too, which set -e would miss)
#   console  each "$ COMMAND": what it prints, stdout and stderr together,
#            must be the lines shown under it
#   example  the manual's: must exit 0 and print each display text and
#            KEY=N(TEXT) its description names, from a small log
#   cmake    included into a parent project whose my_component is
#            tests/package/consumer, built and run; then with its
#            ZelUtils::zelutils misspelt, which must not configure
#   cpp, c   compiled with the warnings as errors against the install and
#            run; a text block right after one is what it must print
# A command reading a live log (tail -f, adb logcat) is run with a writer
# that appends a line a second and never stops on its own: output must
# arrive while it still writes, so a stage that holds lines fails.
# Anything else, and a command that cannot run here, is a row of
# doc_commands.tsv with its reason; a row naming no command any more fails.
# What a command needs from outside is filled in, never the command: the
# placeholder /some/prefix is an install made first, third_party/libzelutils
# the copy, ZELUTILS_GIT_REPOSITORY a git repository of it (branch main),
# example.cpp the README's program, my_component.cpp the consumer, log a
# small log (old.log, new.log and cmd copies of it); apt-get is the real
# one with --simulate (packages are the machine's, not a test's), adb a
# stand-in that follows a log. Costs are cut
# through what the commands honour: ZELUTILS_SUITES=minimal for run_all.sh,
# DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES nocheck for dpkg-buildpackage (no
# tests, and only the Build-Depends they need), BENCHMARK_MIN_TIME.
# Usage: doc_commands_test.sh [--prefix DIR] [--list FILE] SOURCE_DIR WORK
#   (--prefix: an install to use instead of building one; needs cmake,
#   ninja, c++, cc, pkg-config, git, jq, apt-get, dpkg-buildpackage and
#   debhelper, abidiff: the native row of tests/suites.tsv)
# Needs: cmake ninja c++ cc pkg-config git jq apt-get dpkg-buildpackage dh abidiff
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix='' list=$here/doc_commands.tsv
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --prefix) prefix=$2 ;;
    --list) list=$2 ;;
    *) break ;;
  esac
  shift 2
done
if [[ $# != 2 ]]; then
  echo "usage: doc_commands_test.sh [--prefix DIR] [--list FILE] SOURCE_DIR WORK" >&2
  exit 2
fi
source_dir=$(cd "$1" && pwd) work=$2
# shellcheck source=tests/lib.sh
. "$here/../lib.sh"
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
list=$(cd "$(dirname "$list")" && pwd)/$(basename "$list")

# The copy: the files git tracks or would track, or the whole tree but its
# build folder outside git; then a repository of it whose branch main is
# what FetchContent's GIT_TAG main gets.
clone=$work/clone
mkdir -p "$clone"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    xargs -0 -r cp --parents -t "$clone")
else
  (cd "$source_dir" && tar --exclude=./build -cf - .) | tar -C "$clone" -xf -
fi
export GIT_AUTHOR_NAME=doc-commands GIT_AUTHOR_EMAIL=doc-commands@invalid
export GIT_COMMITTER_NAME=doc-commands GIT_COMMITTER_EMAIL=doc-commands@invalid
(cd "$clone" && git init -q -b main && git add -A && git commit -qm "the tree as it stands") ||
  die "a git repository of the copy"

bash "$here/../tree/doc_block.sh" --all "$clone" "$work/blocks" || die "doc_block.sh --all"

if [[ -z $prefix ]]; then
  prefix=$work/prefix
  echo "-- an install for /some/prefix"
  { cmake -G Ninja -S "$clone" -B "$work/prefix-build" -DBUILD_TESTING=OFF &&
    cmake --build "$work/prefix-build" && cmake --install "$work/prefix-build" --prefix "$prefix"; } \
    >"$work/prefix.log" 2>&1 || { cat "$work/prefix.log"; die "an install of the copy"; }
fi
prefix=$(cd "$prefix" && pwd)

# What the documents take as given in the copy.
if bash "$here/../tree/readme_program.sh" "$clone/README.md" "$work" 2>/dev/null; then
  cp "$work/example.cpp" "$clone/example.cpp"
fi
cp "$here/consumer/consumer.cpp" "$clone/my_component.cpp"
live_line='12-23 22:29:12.345  1234  5678 I ZelService: handle request=5 cmd=5 msg=6 rat=0x1 tech=1 ret=-1'
cat >"$work/log" <<'LOG'
12-23 22:29:12.345  1234  5678 I ZelService: start msg=6 state=5
12-23 22:29:12.346  1234  5678 I ZelService: handle cmd=5 rat=1 ret=7
12-23 22:29:12.347  1234  5678 I ZelService: notify msg=19 subtype=20 ret=1
LOG
cp "$work/log" "$clone/log"
# The logs the manual's examples name besides log, and a log named like a
# KEY (its example reads it as ./cmd).
for name in old.log new.log cmd; do cp "$work/log" "$clone/$name"; done
mkdir -p "$work/bin"
real_apt_get=$(command -v apt-get || echo /usr/bin/apt-get)
cat >"$work/bin/apt-get" <<STANDIN
#!/bin/bash
# apt-get --simulate: its options and packages are checked, nothing changes.
# update (which -s does not simulate) is checked as check is.
args=()
for arg; do [[ \$arg == update ]] && arg=check; args+=("\$arg"); done
exec "$real_apt_get" --simulate -o Debug::NoLocking=1 "\${args[@]}"
STANDIN
cat >"$work/bin/adb" <<STANDIN
#!/bin/bash
# adb logcat: the log the test writes, followed as a device's is.
[[ \$* == logcat ]] || { echo "adb: only logcat here" >&2; exit 1; }
exec tail -n +1 -f "$work/logcat"
STANDIN
chmod +x "$work/bin/apt-get" "$work/bin/adb"
export PATH=$work/bin:$prefix/bin:$PATH ZELUTILS_SUITES=minimal BENCHMARK_MIN_TIME=0.01
# A home of its own: an install to ~/.local lands in the work folder.
mkdir -p "$work/home" && HOME=$(cd "$work/home" && pwd) || die "a home in $work"
export HOME
export DEB_BUILD_OPTIONS="nocheck parallel=${CMAKE_BUILD_PARALLEL_LEVEL:-4}" DEB_BUILD_PROFILES=nocheck
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-4}

# The rows: DOCUMENT, COMMAND (a shell command's first line, a console
# command without "$ ", an example, or a block's first line), HOW, WHY.
# HOW is not-run, may-miss (exit 1 with a MISSED target line is a loaded
# machine's benchmark, not a fault) or instead:COMMAND (a cheaper command
# run in its place, the reason saying what runs the rest).
declare -A how=() why=() row_line=() used=()
n=0
while IFS= read -r row; do
  n=$((n + 1))
  [[ -z $row || $row == '#'* ]] && continue
  IFS=$'\t' read -r doc key mode reason <<<"$row"
  if [[ -z $reason || ! $mode =~ ^(not-run|may-miss|instead:.+)$ ]]; then
    fail "$(basename "$list"):$n: a row is DOCUMENT<TAB>COMMAND<TAB>not-run|may-miss|instead:COMMAND<TAB>WHY"
    continue
  fi
  how[$doc$'\t'$key]=$mode why[$doc$'\t'$key]=$reason row_line[$doc$'\t'$key]=$n
done <"$list"
# listed DOC KEY: sets $mode and $reason if a row names KEY in DOC.
listed() {
  local id=$1$'\t'$2
  mode='' reason=''
  [[ -n ${how[$id]+set} ]] || return 1
  used[$id]=1 mode=${how[$id]} reason=${why[$id]}
}
fill() { sed "s|/some/prefix|$prefix|g"; }
is_live() { [[ $1 == *"tail -f "* || $1 == *"adb logcat"* ]]; }
out=$work/out
mkdir -p "$out"

# live WHERE COMMAND: COMMAND with a writer that adds a line to log and to
# adb's log every second, for at most 20 s: its standard output must show
# something while it still runs, and nothing may complain on standard error
# (a stage refusing its options ends the pipeline's output too).
live() {
  local where=$1 command=$2 pid i running='' ended=''
  : >"$work/logcat"
  cp "$work/log" "$clone/log"
  (cd "$clone" && exec setsid bash -o pipefail -c "$command") >"$out/live.txt" 2>"$out/live.err" </dev/null &
  pid=$!
  for ((i = 1; i <= 20; i++)); do
    printf '%s\n' "$live_line" >>"$clone/log"
    printf '%s\n' "$live_line" >>"$work/logcat"
    sleep 1
    if [[ -s $out/live.txt ]]; then
      kill -0 "$pid" 2>/dev/null && running=1
      break
    fi
    # A complaint or an end will not turn into live output.
    [[ -s $out/live.err ]] && break
    kill -0 "$pid" 2>/dev/null || { ended=1 && break; }
  done
  kill -- -"$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  cp "$work/log" "$clone/log"
  if [[ -s $out/live.err ]]; then
    sed 's/^/    /' "$out/live.err"
    fail "$where: $command: complains on standard error"
  elif [[ -n $running ]]; then
    ok "$where: $command: prints while its log is still written"
  elif [[ -s $out/live.txt || -n $ended ]]; then
    fail "$where: $command: ended before its log did"
  else
    fail "$where: $command: nothing came out in 20 s while its log was still written (a stage holds its lines)"
  fi
}

# Display texts and KEY=N(TEXT) forms an example's description names, which
# its output must hold.
texts_file=$here/../data/display_texts.tsv
promised() {
  grep -oE '[A-Za-z_]+=-?[0-9x]+\([^)]*\)' "$1"
  [[ -f $texts_file ]] && grep -owFf <(cut -f3 "$texts_file" | grep -vF ' ') "$1"
}

# sh_chunks FILE: the block's top-level commands, each "LINE<TAB>TEXT" with
# its newlines as NUL-free \x1f, LINE counted from 1 in the block.
sh_chunks() {
  local acc='' start=0 number=0 line
  while IFS= read -r line || [[ -n $line ]]; do
    number=$((number + 1))
    [[ -z $acc ]] && start=$number
    acc+=${acc:+$'\n'}$line
    [[ $line == *\\ ]] && continue
    bash -n <<<"$acc" 2>/dev/null || continue
    if grep -qvE '^[[:space:]]*(#.*)?$' <<<"$acc"; then
      printf '%s\t%s\n' "$start" "${acc//$'\n'/$'\x1f'}"
    fi
    acc=
  done <"$1"
  [[ -z $acc ]] || printf '%s\t%s\n' "$start" "${acc//$'\n'/$'\x1f'}"
}

# run_sh ID DOC LINE: the block's commands in one shell, each one's output
# and status kept; a failure stops the block, as the next may need it.
run_sh() {
  local id=$1 doc=$2 fence=$3 k=0 start text first where script=$out/$1.sh
  local -a keys=() modes=()
  printf 'cd %q || exit 99\n' "$clone" >"$script"
  while IFS=$'\t' read -r start text; do
    text=${text//$'\x1f'/$'\n'}
    first=${text%%$'\n'*}
    first=${first%"${first##*[![:space:]]}"}
    where="$doc:$((fence + start))"
    if listed "$doc" "$first"; then
      case $mode in
        not-run) echo "not run: $where: $first ($reason)"; continue ;;
        instead:*) echo "instead: $where: $first: ${mode#instead:} ($reason)"; text=${mode#instead:} ;;
      esac
    elif is_live "$text"; then
      live "$where" "$(fill <<<"$text")"
      continue
    fi
    k=$((k + 1))
    keys+=("$where: $first") modes+=("$mode")
    # A missed target is no reason to stop: the runner judges its output.
    local go_on=0
    [[ $mode == may-miss ]] && go_on=1
    printf '{\n%s\n} >%q 2>&1\necho $? >%q; [ "$(cat %q)" = 0 ] || [ "$(cat %q)" = %s ] || exit\n' \
      "$(fill <<<"$text")" "$out/$id.$k.out" "$out/$id.$k.status" "$out/$id.$k.status" \
      "$out/$id.$k.status" "$go_on" >>"$script"
  done < <(sh_chunks "$work/blocks/$id.body")
  timeout 1800 bash -o pipefail "$script" </dev/null
  local i status
  for ((i = 1; i <= k; i++)); do
    status=$(cat "$out/$id.$i.status" 2>/dev/null) || status=
    if [[ -z $status ]]; then
      fail "${keys[i - 1]}: not reached"
    elif [[ $status == 0 ]]; then
      ok "${keys[i - 1]}"
      if [[ ${keys[i - 1]} == *./example* && -f $work/want.txt ]]; then
        tail -n "$(wc -l <"$work/want.txt")" "$out/$id.$i.out" >"$out/$id.$i.tail"
        run_check "${keys[i - 1]}: the program prints what the README shows" \
          diff -u "$work/want.txt" "$out/$id.$i.tail"
      fi
    elif [[ ${modes[i - 1]} == may-miss && $status == 1 ]] && grep -q 'MISSED$' "$out/$id.$i.out"; then
      ok "${keys[i - 1]} (ran; a target missed on this machine's load:"
      grep 'MISSED$' "$out/$id.$i.out" | sed 's/^/    /'
      echo "   )"
    else
      tail -n 30 "$out/$id.$i.out" | sed 's/^/    /'
      fail "${keys[i - 1]}: exits $status"
    fi
  done
}

# run_console ID DOC LINE: each "$ COMMAND" and the lines shown under it.
run_console() {
  local id=$1 doc=$2 fence=$3 number=0 line command='' at=0 shown=''
  # Each command is read at the next "$ " line or the end.
  check_console() {
    [[ -n $command ]] || return 0
    local where="$doc:$((fence + at))"
    if listed "$doc" "$command"; then
      [[ $mode == not-run ]] && { echo "not run: $where: $command ($reason)"; return; }
    fi
    if is_live "$command"; then
      live "$where" "$(fill <<<"$command")"
      return
    fi
    (cd "$clone" && timeout 600 bash -o pipefail -c "$(fill <<<"$command")") >"$out/$id.$at.out" 2>&1 </dev/null
    same_text "$where: \$ $command: prints what is shown" "$(cat "$out/$id.$at.out")" "$shown"
  }
  while IFS= read -r line || [[ -n $line ]]; do
    number=$((number + 1))
    if [[ $line == '$ '* ]]; then
      check_console
      command=${line#\$ } at=$number shown=
    elif [[ -n $command ]]; then
      shown+=${shown:+$'\n'}$line
    else
      fail "$doc:$((fence + number)): output before any \"\$ \" command"
    fi
  done <"$work/blocks/$id.body"
  check_console
}

# run_example ID DOC LINE: the manual's example in the copy, with its log.
run_example() {
  local id=$1 doc=$2 line=$3 command
  command=$(cat "$work/blocks/$id.body")
  if listed "$doc" "$command" && [[ $mode == not-run ]]; then
    echo "not run: $doc:$line: $command ($reason)"
    return
  fi
  if is_live "$command"; then
    live "$doc:$line" "$command"
    return
  fi
  cp "$work/log" "$clone/log"
  (cd "$clone" && timeout 600 bash -o pipefail -c "$command") >"$out/$id.out" 2>&1 </dev/null
  local status=$?
  if [[ $status == 0 ]]; then
    ok "$doc:$line: $command"
  else
    sed 's/^/    /' "$out/$id.out"
    fail "$doc:$line: $command: exits $status"
  fi
  local text
  while IFS= read -r text; do
    run_check "$doc:$line: $command: prints $text, as its description says" grep -qF -- "$text" "$out/$id.out"
  done < <(promised "$work/blocks/$id.desc" | sort -u)
}

# run_cmake ID DOC LINE: the block in a parent project, built and run, and
# misspelt.
parent() {
  mkdir -p "$1/third_party"
  cp "$here/consumer/consumer.cpp" "$1/"
  fill <"$2" >"$1/snippet.cmake"
  ln -s "$clone" "$1/third_party/libzelutils"
  cat >"$1/CMakeLists.txt" <<'PARENT'
cmake_minimum_required(VERSION 3.21)
project(SnippetParent LANGUAGES CXX)
add_executable(my_component consumer.cpp)
include(${CMAKE_CURRENT_SOURCE_DIR}/snippet.cmake)
PARENT
}
run_cmake() {
  local id=$1 doc=$2 line=$3 dir=$work/cmake-$1
  local -a args=(-G Ninja "-DCMAKE_PREFIX_PATH=$prefix" "-DZELUTILS_GIT_REPOSITORY=file://$clone")
  parent "$dir" "$work/blocks/$id.body"
  if cmake -S "$dir" -B "$dir/build" "${args[@]}" >"$dir.log" 2>&1 &&
    cmake --build "$dir/build" >>"$dir.log" 2>&1 && "$dir/build/my_component" >>"$dir.log" 2>&1; then
    ok "$doc:$line: the CMake block links and runs a component"
  else
    tail -n 30 "$dir.log" | sed 's/^/    /'
    fail "$doc:$line: the CMake block as written"
  fi
  if ! grep -q 'ZelUtils::zelutils' "$work/blocks/$id.body"; then
    fail "$doc:$line: the CMake block links no ZelUtils::zelutils"
    return
  fi
  sed 's/ZelUtils::zelutils/ZelUtils::zelutil/g' "$work/blocks/$id.body" >"$out/$id.misspelt"
  parent "$dir-misspelt" "$out/$id.misspelt"
  ! cmake -S "$dir-misspelt" -B "$dir-misspelt/build" "${args[@]}" >"$dir-misspelt.log" 2>&1
  result "$doc:$line: the CMake block with its target misspelt does not configure"
}

# run_program ID DOC LINE LANG SHOWN: compiled against the install and run;
# SHOWN, a text block's ID or "", what it prints.
run_program() {
  local id=$1 doc=$2 line=$3 lang=$4 shown=$5 source compiler
  if [[ $lang == c ]]; then
    source=$out/$id.c compiler=(cc -Wall -Wextra -Wpedantic -Werror)
  else
    source=$out/$id.cpp compiler=(c++ -std=c++11 -Wall -Wextra -Wpedantic -Werror)
  fi
  cp "$work/blocks/$id.body" "$source"
  if ! "${compiler[@]}" "$source" -I"$prefix/include" -L"$prefix/lib" -lzelutils -Wl,-rpath,"$prefix/lib" \
    -o "$out/$id.program" >"$out/$id.build" 2>&1; then
    sed 's/^/    /' "$out/$id.build"
    fail "$doc:$line: the program does not build with ${compiler[*]}"
    return
  fi
  "$out/$id.program" >"$out/$id.out" 2>&1
  local status=$?
  [[ $status == 0 ]] || { fail "$doc:$line: the program exits $status"; return; }
  if [[ -n $shown ]]; then
    same_text "$doc:$line: the program prints the text block after it" "$(cat "$out/$id.out")" \
      "$(cat "$work/blocks/$shown.body")"
  else
    ok "$doc:$line: the program builds and runs"
  fi
}

# In the documents' order, but tests/README.md before CONTRIBUTING.md: the
# contributor's steps start from the native build it makes.
mapfile -t index < <(awk -F '\t' '$2 != "CONTRIBUTING.md"' "$work/blocks/index.tsv"
  awk -F '\t' '$2 == "CONTRIBUTING.md"' "$work/blocks/index.tsv")
# A program's output is the text block after it, past the sh blocks that
# build and run it; a program the prose before it says is "Saved as
# `NAME`" is in the copy as NAME, for those sh blocks.
declare -A output_of=()
for ((b = 0; b < ${#index[@]}; b++)); do
  IFS=$'\t' read -r id doc line lang <<<"${index[b]}"
  [[ $lang == c || $lang == cpp ]] || continue
  saved=$(head -n $((line - 1)) "$clone/$doc" | tail -n 5 | grep -o 'Saved as `[^`/]*`' | tail -n 1)
  if [[ -n $saved ]]; then
    saved=${saved#Saved as \`}
    cp "$work/blocks/$id.body" "$clone/${saved%\`}"
  fi
  for ((n = b + 1; n < ${#index[@]}; n++)); do
    IFS=$'\t' read -r next_id next_doc _ next_lang <<<"${index[n]}"
    [[ $next_doc == "$doc" && $next_lang == sh ]] && continue
    [[ $next_doc == "$doc" && $next_lang == text ]] && output_of[$next_id]=$id
    break
  done
done
for row in "${index[@]}"; do
  IFS=$'\t' read -r id doc line lang <<<"$row"
  first=$(head -n 1 "$work/blocks/$id.body")
  first=${first%"${first##*[![:space:]]}"}
  echo "-- $doc:$line: \`\`\`$lang"
  case $lang in
    sh | console | example) "run_$lang" "$id" "$doc" "$line" ;;
    text)
      if [[ -n ${output_of[$id]:-} ]]; then
        echo "the output of the program at $doc's block ${output_of[$id]}"
      elif listed "$doc" "$first" && [[ $mode == not-run ]]; then
        echo "not run: $doc:$line: $first ($reason)"
      else
        fail "$doc:$line: a \`\`\`text block that is no program's output and no row of $(basename "$list"): list it with its reason"
      fi
      ;;
    *)
      if listed "$doc" "$first" && [[ $mode == not-run ]]; then
        echo "not run: $doc:$line: $first ($reason)"
      elif [[ $lang == cmake ]]; then
        run_cmake "$id" "$doc" "$line"
      elif [[ $lang == c || $lang == cpp ]]; then
        shown=
        for text_id in "${!output_of[@]}"; do [[ ${output_of[$text_id]} == "$id" ]] && shown=$text_id; done
        run_program "$id" "$doc" "$line" "$lang" "$shown"
      else
        fail "$doc:$line: a \`\`\`$lang block that is not run and no row of $(basename "$list"): list it with its reason"
      fi
      ;;
  esac
done

# A row that names nothing the documents hold any more.
for id in "${!how[@]}"; do
  [[ -n ${used[$id]:-} ]] ||
    fail "$(basename "$list"):${row_line[$id]}: stale: ${id%%$'\t'*} holds no command \"${id#*$'\t'}\" any more"
done
finish
