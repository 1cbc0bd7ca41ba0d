#!/bin/bash
# Builds the benchmarks, runs every one of them from the build's start
# directory and prints the table of speed and memory targets: each row's
# figure against its target.
#
#   bench/run.sh [build directory]     (default: build, configured if missing)
#
# The raw output of each benchmark is kept in <build>/bench-results/. The
# machine may be shared: every ratio is taken within one run of one benchmark.
set -u -o pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
results="$build/bench-results"
benches=(render_bench world_file_bench scene_generators_bench object_generators_bench sound_instances_bench program_bench)

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo || exit 1
fi
cmake --build "$build" -j4 --target "${benches[@]}" vesk_data || exit 1
mkdir -p "$results"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
scratch=$(mktemp -d /tmp/vesk-bench-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

run() {  # name, arguments...: runs a benchmark in the start directory, output kept and shown
    local name=$1
    shift
    echo "== $name $*" >&2
    (cd "$build/vesk" && "$build/bench/$name" "$@") 2>&1 | tee "$results/$name${RUN_SUFFIX:-}.txt" >&2
}

run render_bench 5
run world_file_bench "$scratch"
# A first run's figure varies with the random world it makes: three runs
# (each in fresh processes), their medians in the table.
for pass in 1 2 3; do
    RUN_SUFFIX=$pass run scene_generators_bench 3
done
run object_generators_bench
run sound_instances_bench
for start in 1 2 3 4 5; do
    (cd "$build/vesk" && VESK_BENCH_LAUNCHED_NS=$(date +%s%N) "$build/bench/program_bench" startup) 2>&1
done | tee "$results/program_bench_startup.txt" >&2
# Each run makes a new random landscape, and what the viewer first sees of it
# decides the cost of its frames (from a tenth of a second to most of one),
# so the program's rows are the medians of three runs.
for pass in 1 2 3; do
    RUN_SUFFIX=_landscape$pass run program_bench landscape 512 64
done
# The passes of slow frames, in the same landscape (about a frame a second
# on llvmpipe): one run, its rows compare frames within it.
RUN_SUFFIX=_passes run program_bench passes 512 64
# Twenty worlds made and left in one run: under an X server where one can be
# had (xvfb-run), as the program runs for its users, else off screen.
cycles_display=()
command -v xvfb-run >/dev/null && cycles_display=(xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_VIDEODRIVER=x11)
echo "== program_bench cycles 20 272" >&2
(cd "$build/vesk" && "${cycles_display[@]}" "$build/bench/program_bench" cycles 20 272) 2>&1 |
    tee "$results/program_bench_cycles.txt" >&2

# ---------------------------------------------------------------------------
# The table
# ---------------------------------------------------------------------------

awk '
function cells(what, measured, target, verdict) {
    printf "| %-58s | %-62s | %-26s | %-4s |\n", what, measured, target, verdict
}
# Why a row'"'"'s figures are ones no measurement gives ("" when they are not):
# one that is not a number or infinite, or a negative time, size or ratio
# (only a change in MB carries a sign).
function impossible(measured,    n, t, i, word) {
    n = split(measured, t, /[ ,;:()]+/)
    for (i = 1; i <= n; ++i) {
        word = tolower(t[i])
        if (word ~ /^[-+]?(nan|inf)/) return "\"" t[i] "\" is not a number"
        if (word ~ /^-[0-9]*[.]?[0-9]+[a-z]*$/ && !(i < n && t[i + 1] == "MB")) return "\"" t[i] "\" is negative"
    }
    return ""
}
# A row whose figures are impossible fails whatever its target, and says why
# below the table.
function row(what, measured, target, met,    why) {
    why = impossible(measured)
    if (why == "") {
        cells(what, measured, target, met ? "met" : "OVER")
        return
    }
    cells(what, measured, target, "FAIL")
    failed[++failedCount] = "FAIL " what ": " why ", which no measurement gives"
}
function median(list, count,    i, j, t) {
    for (i = 2; i <= count; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
    return count % 2 ? list[(count + 1) / 2] : (list[count / 2] + list[count / 2 + 1]) / 2
}
FILENAME ~ /program_bench_startup/ && /first front-end frame/ { starts[++startCount] = $(NF - 1) }
FILENAME ~ /world_file_bench/ && /many small objects/ { small = 1 }
FILENAME ~ /world_file_bench/ && /a few large meshes/ { small = 0 }
FILENAME ~ /world_file_bench/ && small && $1 == "save" { save = $2 }
FILENAME ~ /world_file_bench/ && /memory per box object/ { for (i = 2; i <= NF; ++i) if ($i == "KB") { boxKb = $(i - 1) + 0; break } }
FILENAME ~ /world_file_bench/ && small && $1 == "plain" && $2 == "write" { plainWrite = $3 }
FILENAME ~ /world_file_bench/ && small && $1 == "plain" && $2 == "read" { plainRead = $3 }
FILENAME ~ /world_file_bench/ && small && $1 == "load" { load = $2 }
FILENAME ~ /scene_generators_bench/ && $1 == "landscape" && $2 == 512 { landFirsts[++landCount] = $3; landObjects = $7 }
FILENAME ~ /scene_generators_bench/ && $1 == "tube" && $2 == 500 { tubeFirsts[++tubeCount] = $3; tubeObjects = $7 }
FILENAME ~ /render_bench/ {
    n = split($0, c, "|")
    if (n >= 11 && c[2] + 0 == 50000) {
        gsub(/^ +| +$/, "", c[3])
        perDraw[c[3]] = c[9] + 0; ratio[c[3]] = c[10] + 0; draws[c[3]] = c[4] + 0; kilobytes = c[11] + 0
    }
}
FILENAME ~ /sound_instances_bench/ && /instances \(/ {
    for (i = 1; i <= NF; ++i) {
        if ($i == "bytes") soundBytes[$1] = $(i - 1)
        if ($i == "copies") soundCopies[$1] = substr($(i - 1), 2)
    }
    soundInstances[$1] = $2; soundPlayable[$1] = substr($4, 2)
}
FILENAME ~ /sound_instances_bench/ && /freeing/ { soundFreed = $2; soundFreeing = $(NF - 1) }
FILENAME ~ /program_bench_passes/ && /interface layouts per scene frame/ { layoutsMost = $(NF - 4) + 0 }
FILENAME ~ /program_bench_passes/ && /scene frame with Stats open/ { statsPercent = $7 + 0; statsPairs = $11 }
FILENAME ~ /program_bench_passes/ && /^row  burst of/ {
    ++bursts; if ($0 ~ /next scene frame yes/) ++burstsActed
    sub(/^row  burst of /, ""); sub(/:.*/, ""); burstNames = burstNames (bursts > 1 ? "; " : "") $0
}
FILENAME ~ /program_bench_passes/ && /interface-only pass at/ {
    passSize = $5 " x " ($7 + 0); passMedian = $9 + 0; passDecile = $13 + 0; passMost = $16 + 0; passCount = $19
}
FILENAME ~ /program_bench_cycles/ && /^row  front end resident after/ {
    cycles = $6; cyclesLast = $8 + 0; cyclesFirst = $11 + 0
}
FILENAME ~ /program_bench_landscape/ && FNR == 1 { ++landRuns }
FILENAME ~ /program_bench_landscape/ && /Create to the first frame/ { creates[landRuns] = $6 }
FILENAME ~ /program_bench_landscape/ && /designed save/ { designs[landRuns] = $6; plainSaves[landRuns] = $12; saveMb = substr($14, 2) }
FILENAME ~ /program_bench_landscape/ && /leaving the world/ { leaves[landRuns] = $4 }
FILENAME ~ /program_bench_landscape/ && /reopening to the first frame/ { reopens[landRuns] = $6 }
FILENAME ~ /program_bench_landscape/ && /quitting with the world open/ { quits[landRuns] = $6 }
FILENAME ~ /program_bench_landscape/ && /peak/ { if ($(NF - 1) > peak) peak = $(NF - 1) }
FILENAME ~ /program_bench_landscape/ && /front end after leaving/ { kept[landRuns] = substr($12, 2) + 0; before = $10 }
FILENAME ~ /object_generators_bench/ && /^plain Bullet, [0-9]+ boxes:/ {
    for (i = 1; i <= NF; ++i) if ($i == "found") { plainEnter = $(i + 1) + 0; break }
}
FILENAME ~ /object_generators_bench/ && /^plain Bullet.s first step/ { plainStep = $5 + 0 }
FILENAME ~ /object_generators_bench/ && /^plain Bullet after/ { plainKb = $6 + 0 }
FILENAME ~ /object_generators_bench/ && /^row  first physics step over the generated boxes:/ {
    genStep = $9 + 0; genStepRatio = $11 + 0; genStepCpuRatio = $18 + 0
}
FILENAME ~ /object_generators_bench/ && /^row  memory per generated box/ {
    steps = $7; generatedKb = $10 + 0; generatedKbRatio = $12 + 0
    for (i = 1; i <= NF; ++i) if ($i == "file") loadedKb = $(i + 1) + 0
}
FILENAME ~ /object_generators_bench/ && /^row  Generate Objects/ {
    shape = $4 " x " $6 " x " $8; besidesBullet = $12 + 0
    for (i = 1; i <= NF; ++i) {
        if ($i == "(frozen") frozen = $(i + 1) + 0
        if ($i == "search") pairSearch = $(i + 1) + 0
        if ($i == "step" && $(i + 1) + 0 > 0) firstStep = $(i + 1) + 0
    }
}
FILENAME ~ /object_generators_bench/ && /^row  leaving right after generating/ {
    # Kept as printed, so that a figure that is no number stays visible.
    for (i = 1; i <= NF; ++i) {
        if ($i == "click:" && genTeardown == "") { genTeardown = $(i + 1); genLeave = substr($(i + 3), 2) }
        if ($i == "peak") genLeavePeak = $(i + 1) + 0
    }
}
FILENAME ~ /object_generators_bench/ && /^row  resident after leaving/ { genKept = substr($11, 2) + 0 }
END {
    if (landCount) landFirst = median(landFirsts, landCount)
    if (tubeCount) tubeFirst = median(tubeFirsts, tubeCount)
    if (landRuns) {
        create = median(creates, landRuns); designed = median(designs, landRuns); plainSave = median(plainSaves, landRuns)
        leave = median(leaves, landRuns); reopen = median(reopens, landRuns); quit = median(quits, landRuns)
        keptMb = median(kept, landRuns)
    }
    printf "\n"
    cells("what", "measured", "target", "")
    printf "|%s|%s|%s|%s|\n", "------------------------------------------------------------", "----------------------------------------------------------------", "----------------------------", "------"
    if (startCount) {
        s = median(starts, startCount)
        row("start to the first drawn front-end frame", sprintf("%.3f s (median of %d)", s, startCount), "at most 0.4 s", s <= 0.4)
    }
    if (save && plainWrite)
        row("world save, 100,000 small objects", sprintf("%.2f s, %.2fx a plain fwrite + fsync (%.2f s)", save, save / plainWrite, plainWrite), "at most 1.5x", save / plainWrite <= 1.5)
    if (load && plainRead)
        row("world load, same world", sprintf("%.2f s, %.2fx a plain fread (%.2f s)", load, load / plainRead, plainRead), "at most 2x, and under 0.8 s", load / plainRead <= 2 && load < 0.8)
    if (landFirst)
        row("cube landscape 512 (first run)", sprintf("%.2f s, median of %d, %d objects", landFirst, landCount, landObjects), "at most 1.5 s", landFirst <= 1.5)
    if (tubeFirst)
        row("tube-style scene 500 (first run)", sprintf("%.2f s, median of %d, %d objects", tubeFirst, tubeCount, tubeObjects), "at most 1.2 s", tubeFirst <= 1.2)
    if (create)
        row("landscape 512 / 64 in the program: Create to the first frame", sprintf("%.2f s, median of %d (its save %.2f s, %.2fx a plain fwrite + fsync of %s MB)", create, landRuns, designed, plainSave > 0 ? designed / plainSave : 0, saveMb), "at most 3 s", create <= 3)
    if (reopen)
        row("reopening that world from the world list", sprintf("%.2f s, median of %d", reopen, landRuns), "at most 3 s", reopen <= 3)
    if (leave || quit)
        row("leaving that world or quitting", sprintf("leaving %.2f s, quitting %.2f s, medians of %d", leave, quit, landRuns), "at most 1 s", leave <= 1 && quit <= 1)
    if (peak)
        row("memory of that world", sprintf("%.2f GB peak resident", peak / 1024), "at most 1.5 GB", peak / 1024 <= 1.5)
    if (landRuns && before)
        row("resident after leaving that world", sprintf("%+d MB over before entering (%d MB), median of %d", keptMb, before, landRuns), "within 150 MB", keptMb <= 150)
    if (cycles)
        row("front end resident after " cycles " worlds made and left", sprintf("%.1f MB against %.1f MB after the first (%+.1f MB)", cyclesLast, cyclesFirst, cyclesLast - cyclesFirst), "within 20 MB", cyclesLast - cyclesFirst <= 20)
    if (layoutsMost)
        row("interface layouts per frame, every editor window open", sprintf("%d at most, over the frames of a steady scene", layoutsMost), "1 in a steady scene", layoutsMost == 1)
    if (statsPairs)
        row("landscape 512 frame with Stats open against closed", sprintf("%.3fx, median of %d pairs of frames", 1 + statsPercent / 100, statsPairs), "within 5 %", statsPercent <= 5 && statsPercent >= -5)
    if (bursts)
        row("landscape 512, a burst made during one frame", sprintf("%d of %d acted by the next frame (%s)", burstsActed, bursts, burstNames), "all by the next frame", burstsActed == bursts)
    if (passCount)
        row("a pass that only lays out the interface, " passSize, sprintf("median %.2f ms, 90th percentile %.2f ms, most %.2f ms (%d passes)", passMedian, passDecile, passMost, passCount), "under 2 ms", passDecile < 2)
    if (plainStep)
        cells("Generate Objects " shape ": plain Bullet, same boxes", sprintf("pairs %.2f s, first step %.2f s, %.1f KB a box after %d steps", plainEnter, plainStep, plainKb, steps), "what the next two measure", "")
    if (genStep)
        row("first physics step over the generated boxes", sprintf("%.2f s, %.2fx plain Bullet (processor time %.2fx)", genStep, genStepRatio, genStepCpuRatio), "at most 1.2x plain Bullet", genStepCpuRatio <= 1.2)
    if (generatedKb)
        row("memory per generated box after " steps " physics steps", sprintf("%.1f KB, %.2fx plain Bullet; read from its file %.1f KB", generatedKb, generatedKbRatio, loadedKb), "at most 1.2x plain Bullet", generatedKbRatio <= 1.2)
    if (frozen)
        row("Generate Objects " shape ": freeze besides Bullet", sprintf("%.2f s (frozen %.2f s, less pair search %.2f s, first step %.2f s)", besidesBullet, frozen, pairSearch, firstStep), "at most 3 s", besidesBullet <= 3)
    if (genTeardown != "")
        row("leaving right after generating: the teardown", sprintf("%s s after the frame of the click (%s s from the click), peak %+d MB over the world peak", genTeardown, genLeave, genLeavePeak), "at most 2 s", genTeardown + 0 <= 2)
    if (frozen)
        row("resident after leaving the generated world", sprintf("%+d MB over before entering", genKept), "within 150 MB", genKept <= 150)
    ds = "DirectSound-style"; al = "OpenAL"
    if (ds in soundBytes && al in soundBytes)
        row("sound instances of 10,000 generated boxes", sprintf("%d: %d B each (%d B on OpenAL), files read %.1fx; all playable: %s; %d freed in %.2f s", soundInstances[ds], soundBytes[ds], soundBytes[al], soundCopies[ds] > soundCopies[al] ? soundCopies[ds] : soundCopies[al], soundPlayable[ds] == soundInstances[ds] && soundPlayable[al] == soundInstances[al] ? "yes" : "no", soundFreed, soundFreeing), "under 1 KB each, read once", soundBytes[ds] < 1024 && soundBytes[al] < 1024 && soundCopies[ds] <= 1.05 && soundCopies[al] <= 1.05 && soundPlayable[ds] == soundInstances[ds] && soundPlayable[al] == soundInstances[al])
    if (boxKb)
        row("memory per box object (world_file_bench world, no device)", sprintf("%.1f KB", boxKb), "at most 8 KB", boxKb <= 8)
    off = "scene, shadows off"; on = "scene, shadows on"; seen = "plain loop, objects seen"; all = "scene, all in view"
    if (off in ratio) {
        row("scene frame, 50,000 objects, per drawn object, shadows off", sprintf("%.2f us per drawn object, %.2fx the plain loop (%.2fx over the same objects; %.2fx with every object in view)", perDraw[off], ratio[off], perDraw[seen] ? perDraw[off] / perDraw[seen] : 0, ratio[all]), "at most 1.2x the plain loop", ratio[off] <= 1.2)
        row("scene frame, 50,000 objects, per drawn object, shadows on", sprintf("%.2f us per drawn object, %.2fx the plain loop + 3 cascades", perDraw[on], ratio[on]), "at most 1.2x the plain loop", ratio[on] <= 1.2)
        row("scene frame, 50,000 objects, memory", sprintf("%.1f KB per object", kilobytes), "at most 12 KB per object", kilobytes <= 12)
    }
    for (i = 1; i <= failedCount; ++i) print failed[i]
    if (failedCount) exit 1
}' "$results/program_bench_startup.txt" "$results/world_file_bench.txt" "$results"/scene_generators_bench[123].txt \
    "$results/render_bench.txt" "$results/sound_instances_bench.txt" "$results"/program_bench_landscape[123].txt \
    "$results/program_bench_passes.txt" "$results/program_bench_cycles.txt" "$results/object_generators_bench.txt"
