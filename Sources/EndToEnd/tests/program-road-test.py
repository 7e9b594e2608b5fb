#!/usr/bin/env python3
"""The real program along a short road, as `make run` starts it and as a new user goes: a
fresh home, the new-project sheet answered with a file name, ten frames captured from the test
camera with the space bar, Ctrl+S, Ctrl+Q; then started again with the project, which shows
the same ten frames (by hash, read back with the program's own reader) and which ffprobe
reads. A picture of the window at every step goes to the artifact folder.

Usage: program-road-test.py <program> <FWProjectCheck> <artifact folder>
"""
import os
import shutil
import sys

import programdriver as drv

FRAMES = 10


def main():
    program_path, checker, artifacts = sys.argv[1:4]
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    place = drv.Workplace(program_path, "Main Road")
    program = None
    try:
        program = place.start()
        program.window_titled(drv.NEW_PROJECT_SHEET)
        window = program.window_titled("Untitled")
        program.screenshot(os.path.join(artifacts, "01-new-project-sheet.png"), window)
        place.create_project(program)

        for n in range(1, FRAMES + 1):
            place.capture(program)
            if n == FRAMES // 2:
                program.screenshot(os.path.join(artifacts, "02-capturing.png"))
        saved = place.save(program)
        program.screenshot(os.path.join(artifacts, "03-ten-frames-saved.png"))
        if len(saved.frame_hashes) != FRAMES:
            raise SystemExit(f"the save holds {len(saved.frame_hashes)} frames, not {FRAMES}")
        if len(set(saved.frame_hashes)) < 2:
            raise SystemExit("every frame is the same picture: the test camera's picture did not move")
        program.key("ctrl+q")
        if program.wait(60) != 0:
            raise SystemExit(f"the program ended with status {program.process.returncode}")

        # Started again with the project, as opening it from the file manager does.
        program = place.open_project()
        drv.wait_until(lambda: not program.window_title().endswith("*"), 30, "the reopened project")
        program.screenshot(os.path.join(artifacts, "04-reopened.png"))
        copy = os.path.join(place.root, "read-back.mov")
        shutil.copyfile(place.project, copy)
        answer = drv.open_with_checker(checker, copy, place.env)
        if "error" in answer:
            raise SystemExit(f"the saved project does not open: {answer['error']}")
        if answer["frames"] != saved.frame_hashes:
            raise SystemExit(f"reopened, the project holds other frames: {answer['frames']} "
                             f"instead of {saved.frame_hashes}")
        status, errors, probed = drv.ffprobe(place.project)
        if status != 0 or errors or probed != FRAMES:
            raise SystemExit(f"ffprobe: status {status}, {probed} frames: {errors}")
        program.key("ctrl+q")
        if program.wait(60) != 0:
            raise SystemExit(f"the reopened program ended with status {program.process.returncode}")
        print(f"{FRAMES} frames captured, saved and read back; pictures in {artifacts}")
    except BaseException:
        if os.path.exists(place.log):
            shutil.copyfile(place.log, os.path.join(artifacts, "program.log"))
        if os.path.exists(place.project):
            shutil.copyfile(place.project, os.path.join(artifacts, os.path.basename(place.project)))
        raise
    finally:
        if program:
            program.stop()
        place.close()


if __name__ == "__main__":
    main()
