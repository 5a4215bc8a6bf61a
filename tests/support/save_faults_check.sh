# Sourced by the save-fault tests.
# check NAME STATUS OUTPUT EXPECTED FOLDER: the probe refused with the
# reason expected, the old file is unchanged and nothing else was left.
check() {
  local name=$1 status=$2 output=$3 expected=$4 folder=$5
  if [[ $status -ne 1 ]]; then
    echo "FAIL $name: exit status $status (output: $output)"
    failed=1
  elif [[ $output != "$expected" ]]; then
    echo "FAIL $name: reason «$output», expected «$expected»"
    failed=1
  elif [[ $(cat "$folder/old.csv") != "old contents" ]]; then
    echo "FAIL $name: the existing file changed"
    failed=1
  elif [[ $(ls -A "$folder") != "old.csv" ]]; then
    echo "FAIL $name: files left behind: $(ls -A "$folder" | tr '\n' ' ')"
    failed=1
  else
    echo "ok $name"
  fi
}
