"""What the simulated adapter's report (kt90rx-sim --report, see sim/README.md) must say
after a scenario. Each check takes the report and returns None when it holds, or what
was expected and what the report says instead."""

# The adapter's commands, as the adapter hears them.
PROBE = "AATE"
FINAL_CHECK = "AAT&F&WI5"
LOADER = "AAT*VER2"
PROBE_SPEED = 38400
# The adapter's verdict on a run that ends before the images are in: the parts fall short
# of them, and nothing else is wrong.
SHORT_OF_THE_IMAGES = ("differs from the expected image", " lines received")


def texts(report):
    return [command["text"] for command in report["commands"]]


def all_parts_match(report):
    """The adapter holds all six images and found the conversation right."""
    matches = [part["match"] for part in report["parts"]]
    if len(matches) == 6 and all(m is True for m in matches) and report["ok"] is True:
        return None
    return f"expected six parts that match and ok, saw parts {matches}, ok {report['ok']}, problems {report['problems']}"


def conversation_ok(report):
    """The conversation kept the adapter's rules."""
    return None if report["ok"] is True else f"expected ok, saw problems {report['problems']}"


def heard_command(report, command):
    return None if command in texts(report) else f"expected {command} among the commands, saw {texts(report)}"


def never_heard(report, command):
    return None if command not in texts(report) else f"expected no {command}, saw the commands {texts(report)}"


def nothing_heard(report):
    return None if not report["commands"] else f"expected no command, saw {texts(report)}"


def heard(report, *commands):
    """The adapter heard those commands, in that order, at 38400 bps, and no other byte."""
    seen = [(c["text"], c["speed"]) for c in report["commands"]]
    wanted = [(command, PROBE_SPEED) for command in commands]
    if seen == wanted and report["ignored_bytes"] == 0 and report["garbage_bytes"] == 0:
        return None
    return (f"expected {wanted} and no other byte, saw {seen}, {report['ignored_bytes']} ignored bytes, "
            f"{report['garbage_bytes']} garbage bytes")


def ended_early(report, *more):
    """Each problem the adapter names is that its parts fall short of the images, or one
    of the reasons `more` a scenario allows."""
    reasons = SHORT_OF_THE_IMAGES + more
    others = [p for p in report["problems"] if not any(reason in p for reason in reasons)]
    return None if not others else f"expected problems naming only {list(reasons)}, saw also {others}"


def took_first_image_lines(report):
    lines = report["parts"][0]["lines"] if report["parts"] else 0
    return None if lines > 0 else f"expected lines of the first image, saw {lines}"


def no_image_line_after(report, closed_unix_ms):
    """The last line of an image reached the adapter no later than `closed_unix_ms`."""
    last = report["last_image_line_ms"]
    if 0 <= last and report["started_unix_ms"] + last <= closed_unix_ms:
        return None
    return (f"expected the last image line by {closed_unix_ms} ms, saw it at "
            f"{report['started_unix_ms']} + {last} ms")


def probe_after_images(report):
    """A probe came at 38400 bps after the last image line."""
    last = report["last_image_line_ms"]
    probes = [u for u in report["utterances"] if u["text"] == PROBE]
    if any(u["speed"] == PROBE_SPEED and u["ms"] > last for u in probes):
        return None
    return f"expected {PROBE} at {PROBE_SPEED} bps after {last} ms, saw {[(u['speed'], u['ms']) for u in probes]}"
