# Sourced by tools/test.sh and .ci/run (POSIX sh).
#
#   stage NAME COMMAND...   runs COMMAND, printing how long it took, so the
#                           change that slows a stage shows in the log
#   (on exit)               the table of every stage of the run, once, from
#                           the outermost script (nested ones add their
#                           stages to the same table through PR_STAGES)
#   PR_LAUNCHER             CMake options compiling through ccache when it is
#                           installed (empty otherwise): a rebuild of an
#                           unchanged file costs a lookup
if [ -z "${PR_STAGES:-}" ]; then
  PR_STAGES=$(mktemp "${TMPDIR:-/tmp}/pr-stages.XXXXXX")
  PR_STAGES_OWNER=$$
  PR_STAGES_START=$(date +%s)
  export PR_STAGES
  trap stage_summary EXIT
fi

stage() {
  _stage=$1
  shift
  _start=$(date +%s)
  echo "stage: $_stage ..." >&2
  "$@" || {
    _rc=$?
    echo "stage: $_stage FAILED after $(($(date +%s) - _start)) s" >&2
    return $_rc
  }
  _took=$(($(date +%s) - _start))
  printf '  %-22s %5d s\n' "$_stage" "$_took" >>"$PR_STAGES"
  echo "stage: $_stage done in $_took s" >&2
}

stage_summary() {
  [ "${PR_STAGES_OWNER:-}" = $$ ] || return 0
  echo "stages (wall-clock seconds, $(nproc 2>/dev/null || echo '?') cores):" >&2
  cat "$PR_STAGES" >&2
  printf '  %-22s %5d s\n' "total" "$(($(date +%s) - PR_STAGES_START))" >&2
  rm -f "$PR_STAGES"
}

PR_LAUNCHER=""
if command -v ccache >/dev/null 2>&1; then
  PR_LAUNCHER="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  # Paths below the clone hash alike in every clone, so a fresh clone hits the cache.
  CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
  export CCACHE_BASEDIR
fi
