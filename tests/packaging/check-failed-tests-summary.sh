#!/usr/bin/env bash
# The summary make test prints after a failed run names each failed test with
# the lines that say why, and nothing of the tests that passed. Its input is
# a test log as CTest writes it.
set -euo pipefail
script="$1"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/Testing/Temporary"
printf '12:Menus.OpenTheList\n30:Files.AreKept\n' > "$build/Testing/Temporary/LastTestsFailed.log"
cat > "$build/Testing/Temporary/LastTest.log" <<'LOG'
Start testing: Dec 13 06:14 UTC
----------------------------------------------------------
12/40 Testing: Menus.OpenTheList
12/40 Test: Menus.OpenTheList
Command: "menus"
Directory: /tmp
"Menus.OpenTheList" start time: Dec 13 06:14 UTC
Output:
----------------------------------------------------------
[ RUN      ] Menus.OpenTheList
unknown file: Failure
C++ exception with description "no popup menu of 3 rows showed within 180000 ms; last seen: 2 menu windows" thrown in the test body.
[  FAILED  ] Menus.OpenTheList (170000 ms)
<end of output>
Test time = 170.00 sec
----------------------------------------------------------
Test Failed.
"Menus.OpenTheList" end time: Dec 13 06:17 UTC
20/40 Testing: Sound.IsRight
20/40 Test: Sound.IsRight
Command: "sound"
Directory: /tmp
"Sound.IsRight" start time: Dec 13 06:14 UTC
Output:
----------------------------------------------------------
Expected the sound and it was
<end of output>
Test time = 1.00 sec
----------------------------------------------------------
Test Passed.
30/40 Testing: Files.AreKept
30/40 Test: Files.AreKept
Command: "files"
Directory: /tmp
"Files.AreKept" start time: Dec 13 06:14 UTC
Output:
----------------------------------------------------------
hello
<end of output>
Test time = 1.00 sec
----------------------------------------------------------
Test Failed.
LOG

out="$(python3 "$script" "$build")"
printf '%s\n' "$out"
fail() { echo "FAIL: $1"; exit 1; }
grep -qF -- '--- Menus.OpenTheList' <<<"$out" || fail "the failed test is not named"
grep -qF 'no popup menu of 3 rows showed' <<<"$out" || fail "its reason is not shown"
grep -qF -- '--- Files.AreKept' <<<"$out" || fail "a failed test without a reason line is not named"
grep -qF 'Expected the sound' <<<"$out" && fail "a passed test's output is shown"

# Nothing failed: nothing is printed.
rm "$build/Testing/Temporary/LastTestsFailed.log"
[ -z "$(python3 "$script" "$build")" ] || fail "a run without failures printed a summary"
echo "ok"
