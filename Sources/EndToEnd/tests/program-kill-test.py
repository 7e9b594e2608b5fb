#!/usr/bin/env python3
"""Kills the program (SIGKILL) at random moments while it captures and saves, and checks
after every kill that the project opens again with every frame of its last finished save and
that ffprobe reads it.

Several chains run side by side, each a program on its own X server with its own home and
project: the first launch makes the project through the new-project sheet; every launch after
a kill opens the same project again (as a user would after the crash), types the space bar to
capture and Ctrl+S to save, and is killed after a random delay. While it runs, the project
file is watched: the newest save that has finished (its movie atom the only one left) is what
the reopened project must hold at least.

Usage: program-kill-test.py <program> <FWProjectCheck> <artifact folder> [kills] [seed] [chains]
FW_KILL_SEED picks the seed when none is given; the seed is printed so that a run can be
repeated (the moments are the same; what the program does at them depends on its speed).
"""
import os
import random
import shutil
import sys
import threading
import time

import programdriver as drv

# The longest a kill waits after the first capture of a launch: long enough to reach several
# captures and saves, short enough for a hundred kills in CI.
LONGEST_DELAY = 1.5


class Watcher(threading.Thread):
    """Reads the project file over and over; keeps the newest finished save it saw."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.cache = {}
        self.settled = None
        self.stopping = threading.Event()
        self.failure = None

    def run(self):
        while not self.stopping.is_set():
            try:
                state = drv.read_saved_state(self.path, self.cache)
            except (OSError, drv.DriverError, ValueError) as error:  # written as we read: read again
                state, self.failure = None, error
            if state and state.settled:
                self.settled = state
            time.sleep(0.01)

    def stop(self):
        self.stopping.set()
        self.join()


class Typist(threading.Thread):
    """Captures with the space bar, and saves with Ctrl+S after every few captures."""

    def __init__(self, program, rng):
        super().__init__(daemon=True)
        self.program = program
        self.rng = rng
        self.stopping = threading.Event()

    def run(self):
        presses = 0
        while not self.stopping.is_set():
            presses += 1
            self.program.key("ctrl+s" if presses % 3 == 0 else "space")
            self.stopping.wait(self.rng.uniform(0.02, 0.15))

    def stop(self):
        self.stopping.set()
        self.join()


class Chain:
    """One user's program, killed again and again while working on one project."""

    def __init__(self, number, program, checker, artifacts, seed):
        self.number = number
        self.checker = checker
        self.artifacts = artifacts
        self.rng = random.Random(seed * 1000 + number)
        self.place = drv.Workplace(program, f"Kill Test {number}")
        self.failures = []
        self.kills = 0
        # The frames the project held when it was last opened: what a launch starts from.
        self.baseline = []

    def close(self):
        self.place.close()

    def create_project(self):
        """The first launch makes the project, captures a frame, saves and quits."""
        program = self.place.start()
        try:
            self.place.create_project(program)
            self.place.capture(program)
            self.baseline = self.place.save(program).frame_hashes
            program.key("ctrl+q")
            if program.wait(60) != 0:
                raise drv.DriverError("the first launch did not quit cleanly")
        except Exception:
            self.keep_picture(program, "first-launch")
            raise
        finally:
            program.stop()

    def keep_picture(self, program, name):
        """The program's windows as they were when something went wrong."""
        folder = os.path.join(self.artifacts, f"failure-chain{self.number}-{name}")
        os.makedirs(folder, exist_ok=True)
        for window in program.windows():
            try:
                program.screenshot(os.path.join(folder, f"window-{window}.png"), window)
            except drv.DriverError:
                pass

    def kill_once(self, number, delay):
        program = self.place.open_project()
        watcher = Watcher(self.place.project)
        typist = None
        try:
            watcher.start()
            self.place.capture(program)
            typist = Typist(program, self.rng)
            typist.start()
            time.sleep(delay)
            # What had finished before the kill is known before it: the watcher stops first.
            watcher.stop()
            program.kill()
        finally:
            if typist:
                typist.stop()
            if watcher.is_alive():
                watcher.stop()
            program.stop()
        self.kills += 1
        self.check(number, delay, watcher.settled)

    def check(self, number, delay, settled):
        project = self.place.project
        # Before any save of this launch has finished, the frames it opened with.
        expected = settled.frame_hashes if settled else self.baseline
        problems = []
        # The checker opens for writing, as the program does: it gets a copy, and the next
        # launch repairs the file itself.
        scratch = os.path.join(self.place.root, "checked.mov")
        shutil.copyfile(project, scratch)
        answer = drv.open_with_checker(self.checker, scratch, self.place.env)
        os.remove(scratch)
        if "error" in answer:
            problems.append(f"the project does not open: {answer['error']}")
        elif answer["frames"][:len(expected)] != expected:
            problems.append(f"{len(answer['frames'])} frames; the last finished save had {len(expected)}, "
                            "and they are not its first ones")
        else:
            self.baseline = answer["frames"]
        status, errors, probed = drv.ffprobe(project)
        if status != 0 or errors or probed < len(expected):
            problems.append(f"ffprobe: status {status}, {probed} frames (at least {len(expected)}): {errors}")
        print(f"chain {self.number} kill {number}: {delay:.3f} s after the first capture; "
              f"last finished save {len(expected)} frames; " + ("; ".join(problems) or "ok"), flush=True)
        if problems:
            folder = os.path.join(self.artifacts, f"failure-chain{self.number}-kill{number}")
            os.makedirs(folder, exist_ok=True)
            shutil.copyfile(project, os.path.join(folder, os.path.basename(project)))
            shutil.copyfile(self.place.log, os.path.join(folder, "program.log"))
            with open(os.path.join(folder, "what-failed.txt"), "w") as f:
                f.write(f"delay {delay}\nexpected {expected}\n" + "\n".join(problems) + "\n")
            self.failures.append(f"chain {self.number} kill {number}: " + "; ".join(problems))


def main():
    program, checker, artifacts = sys.argv[1:4]
    kills = int(sys.argv[4]) if len(sys.argv) > 4 else 100
    seed = int(sys.argv[5]) if len(sys.argv) > 5 else int(os.environ.get("FW_KILL_SEED", time.time_ns() % 100000))
    chain_count = int(sys.argv[6]) if len(sys.argv) > 6 else 4
    print(f"seed {seed}: {kills} kills over {chain_count} programs side by side "
          f"(repeat with FW_KILL_SEED={seed})", flush=True)
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    rng = random.Random(seed)
    delays = [rng.uniform(0.0, LONGEST_DELAY) for _ in range(kills)]
    chains = [Chain(n, program, checker, artifacts, seed) for n in range(1, chain_count + 1)]
    errors = []

    def run(chain):
        try:
            chain.create_project()
            for number in range(chain.number - 1, kills, chain_count):
                chain.kill_once(number + 1, delays[number])
        except Exception as error:  # a chain that cannot go on is a failure, told with its log
            errors.append(f"chain {chain.number}: {type(error).__name__}: {error}")
            folder = os.path.join(artifacts, f"failure-chain{chain.number}-stopped")
            os.makedirs(folder, exist_ok=True)
            for name in (chain.place.project, chain.place.log, chain.place.home.log_path()):
                if os.path.exists(name):
                    shutil.copyfile(name, os.path.join(folder, os.path.basename(name)))

    threads = [threading.Thread(target=run, args=(chain,)) for chain in chains]
    started = time.monotonic()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for chain in chains:
        errors.extend(chain.failures)
        chain.close()
    done = sum(chain.kills for chain in chains)
    print(f"{done} kills in {time.monotonic() - started:.0f} s", flush=True)
    if errors:
        raise SystemExit("\n".join(errors))
    if done != kills:
        raise SystemExit(f"only {done} of {kills} kills were made")


if __name__ == "__main__":
    main()
