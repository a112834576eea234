#!/usr/bin/env bash
# Tests of the set-up script ./dev and of make clean, with stand-ins on the PATH for the commands
# that would change the machine: dpkg-query (which packages are installed), id (root or not),
# sudo and apt-get (which only note how they were called). Nothing is installed.
#   tests/tools/dev_test.sh   (run by .ci/run)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each case is a group of checks between begin and end; it fails when any of them does.
passed=0
failed=0
name=
good=1
begin() {
  name=$1
  good=1
}
fail() {
  echo "FAIL: $name: $*"
  good=0
}
end() {
  if ((good)); then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

# The packages of tools/packages.txt that serve a purpose, read here independently of ./dev.
packages_of() {
  awk -v want="$1" '!/^#/ && NF > 1 { for (i = 2; i <= NF; ++i) if ($i == want) { print $1; break } }' \
    tools/packages.txt
}

# stubs DIR UID INSTALLED SUDO: stand-ins in DIR. id -u says UID; dpkg-query finds every package
# installed (yes) or none (no); sudo is missing (none), refuses as it does without a terminal for
# its password (refuses), or runs the command (allows). apt-get and sudo write their arguments to
# DIR/calls.
stubs() {
  local dir=$1 uid=$2 installed=$3 sudo=$4
  rm -rf "$dir"
  mkdir -p "$dir"
  : > "$dir/calls"
  printf '#!/bin/sh\n[ "$1" = -u ] && { echo %s; exit 0; }\nexec /usr/bin/id "$@"\n' "$uid" > "$dir/id"
  if [[ $installed == yes ]]; then
    printf '#!/bin/sh\nprintf "install ok installed"\n' > "$dir/dpkg-query"
  else
    printf '#!/bin/sh\necho "dpkg-query: no packages found matching $3" >&2\nexit 1\n' \
      > "$dir/dpkg-query"
  fi
  printf '#!/bin/sh\necho "apt-get $*" >> "%s/calls"\n' "$dir" > "$dir/apt-get"
  case $sudo in
    refuses)
      printf '#!/bin/sh\necho "sudo $*" >> "%s/calls"\necho "sudo: a terminal is required to read the password" >&2\nexit 1\n' \
        "$dir" > "$dir/sudo"
      ;;
    allows)
      printf '#!/bin/sh\necho "sudo $*" >> "%s/calls"\n[ "$1" = -v ] && exit 0\nexec "$@"\n' \
        "$dir" > "$dir/sudo"
      ;;
  esac
  chmod +x "$dir"/*
  # Everything else ./dev and the stand-ins call, linked one by one, so that no other sudo or
  # apt-get on this machine can be reached.
  local tool
  for tool in bash sh env cat grep awk dirname make mkdir rm; do
    [[ -e $dir/$tool ]] || ln -s "$(command -v "$tool")" "$dir/$tool"
  done
}

# run NAME UID INSTALLED SUDO ARGS...: ./dev ARGS with the stand-ins; sets status, out, err.
run() {
  local dir=$work/$1
  stubs "$dir" "$2" "$3" "$4"
  shift 4
  status=0
  PATH=$dir ./dev "$@" > "$dir/out" 2> "$dir/err" || status=$?
  out=$(< "$dir/out")
  err=$(< "$dir/err")
  calls=$(< "$dir/calls")
}

# The packages of the purposes given, in the file's order, as ./dev names them on one line.
packages_line() {
  awk -v want=" $* " '!/^#/ && NF > 1 {
    for (i = 2; i <= NF; ++i) if (index(want, " " $i " ")) { print $1; break }
  }' tools/packages.txt | paste -sd ' '
}

# expect_line PURPOSE...: what ./dev printed is the apt-get line for the packages of PURPOSE...
expect_line() {
  local line
  line="apt-get update && apt-get install -y --no-install-recommends $(packages_line "$@")"
  [[ $out == "$line" ]] || fail "printed '$out', not '$line'"
}

# --- Install could not run: the apt-get line on standard output, status 1, nothing installed.
for case in "no sudo|none" "sudo refuses|refuses"; do
  begin "${case%|*}"
  run stubs 1000 no "${case#*|}" packages run
  [[ $status == 1 ]] || fail "status $status, not 1"
  expect_line run
  [[ $err == *"as root, run:"* ]] || fail "standard error says '$err'"
  [[ $calls != *apt-get* ]] || fail "apt-get was run: $calls"
  if [[ ${case#*|} == refuses ]]; then
    [[ $calls == "sudo -v" ]] || fail "sudo was called as '$calls', not 'sudo -v'"
    [[ $err == *"a terminal is required"* ]] || fail "sudo's own message is lost: $err"
  fi
  end
done

begin "./dev run and ./dev test stop before building"
run stubs 1000 no none run
[[ $status == 1 ]] || fail "./dev run: status $status, not 1"
expect_line run
run stubs 1000 no none test
[[ $status == 1 ]] || fail "./dev test: status $status, not 1"
expect_line run test deb
end

# --- Install that can run: as root apt-get directly, as a user through sudo.
begin "as root"
run stubs 0 no none packages test deb
[[ $status == 0 ]] || fail "status $status ($err)"
expected="apt-get update
apt-get install -y --no-install-recommends $(packages_line test deb)"
[[ $calls == "$expected" ]] || fail "apt-get was called as '$calls', not '$expected'"
end

begin "through sudo"
run stubs 1000 no allows packages deb
[[ $status == 0 ]] || fail "status $status ($err)"
expected="sudo -v
sudo env DEBIAN_FRONTEND=noninteractive apt-get update
apt-get update
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $(packages_line deb)
apt-get install -y --no-install-recommends $(packages_line deb)"
[[ $calls == "$expected" ]] || fail "the calls were '$calls', not '$expected'"
end

# --- Every purpose works: nothing to do when all is installed, its own packages when not.
begin "every purpose"
run stubs 1000 yes none --help
purposes=$(awk '/tools\/packages.txt lists them:/ { getline; $1 = $1; print }' <<< "$out")
[[ -n $purposes ]] || fail "./dev --help names no purposes"
for purpose in $(awk '!/^#/ && NF > 1 { for (i = 2; i <= NF; ++i) print $i }' tools/packages.txt | sort -u); do
  [[ " $purposes " == *" $purpose "* ]] || fail "a package serves '$purpose', which the list of purposes lacks"
done
for purpose in $purposes; do
  [[ -n $(packages_of "$purpose") ]] || fail "the purpose $purpose has no packages"
  run stubs 1000 yes refuses packages "$purpose"
  [[ $status == 0 && -z $calls ]] || fail "$purpose, all installed: status $status, calls '$calls'"
  run stubs 1000 no none packages "$purpose"
  [[ $status == 1 ]] || fail "$purpose, none installed: status $status"
  expect_line "$purpose"
done
run stubs 1000 no none packages run bench
expect_line run bench
end

# --- Unknown purposes and commands: status 2 with a message, nothing installed.
for args in "packages bogus" "packages run bogus" "bogus" ""; do
  begin "./dev $args"
  read -r -a words <<< "$args"
  run stubs 0 no none "${words[@]}"
  [[ $status == 2 && -z $calls ]] || fail "status $status, calls '$calls'"
  [[ -z $args || $err == *"unknown"*"'bogus'"* ]] || fail "it says '$err'"
  [[ $args != packages* || $err == *"the purposes are: $purposes"* ]] || fail "the purposes are not listed: $err"
  end
done

# --- ./dev --help: status 0, at most 80 display columns a line (wide characters two, tabs to
# the next multiple of 8).
begin "./dev --help"
run stubs 1000 yes none --help
[[ $status == 0 ]] || fail "status $status"
wide=$(printf '%s\n' "$out" | python3 -c '
import sys, unicodedata
for number, line in enumerate(sys.stdin, 1):
    column = 0
    for c in line.rstrip("\n"):
        if c == "\t":
            column = column // 8 * 8 + 8
        else:
            column += 2 if unicodedata.east_asian_width(c) in "WF" else 1
    if column > 80:
        print(f"line {number}: {column} columns: {line.rstrip()}")
')
[[ -z $wide ]] || fail "wider than 80 columns:"$'\n'"$wide"
end

# --- make clean: the build folders and the fuzzers' findings go, no tracked file does.
begin "make clean"
clone=$work/clone
git clone --quiet --shared "$root" "$clone"
cp Makefile "$clone/Makefile"
for folder in build build-test build-asan build-fuzz fuzz/out/match; do
  mkdir -p "$clone/$folder"
  touch "$clone/$folder/made"
done
before=$(cd "$clone" && git status --porcelain)
make --no-print-directory -C "$clone" clean > /dev/null
for folder in build build-test build-asan build-fuzz fuzz/out; do
  [[ ! -e $clone/$folder ]] || fail "it left $folder"
done
after=$(cd "$clone" && git status --porcelain)
[[ $after == "$before" ]] || fail "it changed tracked files:"$'\n'"$after"
end

echo "dev_test: $passed passed, $failed failed"
((failed == 0))
