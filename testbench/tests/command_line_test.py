#!/usr/bin/env python3
"""The testbench program's command-line modes, run as a user or a CI job runs them: no display,
the library found on the library path. Compares the headless battery with the window's (run through
qxscript), reads the JUnit report with xml.etree, and runs against the fault-injecting stand-in
installed as libquorix.so.1 in a folder of its own.

usage: command_line_test.py TESTBENCH QXSCRIPT BATTERY_SCRIPT STAND_IN_FOLDER WORKBENCH
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

TESTBENCH, QXSCRIPT, BATTERY_SCRIPT, STAND_IN, WORKBENCH = sys.argv[1:6]
del sys.argv[1:6]


def run(args, env_extra=None, cwd=None, timeout=300, program=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(env_extra or {})
    p = subprocess.run([program or TESTBENCH] + args, capture_output=True, env=env, cwd=cwd, timeout=timeout)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def unquote(text):
    """A transcript text: C escapes as qxscript writes them."""
    out, i = [], 0
    simple = {"r": "\r", "n": "\n", "t": "\t", "\\": "\\", '"': '"', "0": "\0"}
    while i < len(text):
        c = text[i]
        if c == "\\":
            n = text[i + 1]
            if n == "x":
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append(simple[n])
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def window_battery_lines():
    """The log lines of the window's one-cycle battery, from the scripted platform."""
    p = subprocess.run([QXSCRIPT, "testbench", BATTERY_SCRIPT], capture_output=True, timeout=300)
    assert p.returncode == 0, p.stderr
    lines = []
    for line in p.stdout.decode("latin-1").splitlines():
        m = re.fullmatch(r'append 1007 "(.*)"', line)
        if m:
            lines.append(unquote(m.group(1))[2:])  # without the line break before it
    return lines


def from_line(lines, first):
    return lines[lines.index(first):]


def summary_count(lines):
    """The tests done and errors of the summary line."""
    for line in lines:
        m = re.fullmatch(r" (\d+) tests done, +(\d+) errors", line)
        if m:
            return int(m.group(1)), int(m.group(2))
    raise AssertionError("no summary line in: %r" % lines)


STAND_IN_ENV = {"LD_LIBRARY_PATH": STAND_IN}


class Arguments(unittest.TestCase):
    def test_usage_errors_exit_2_with_a_message_and_run_nothing(self):
        cases = [
            (["--bogus"], "unknown argument"),
            (["--battery"], "--battery needs MINUTES"),
            (["--battery", "abc"], "number of minutes"),
            (["--battery", "-1"], "number of minutes"),
            (["--battery", "1", "--bbs", "1"], "cannot be combined"),
            (["--bbs", "1.5"], "whole number of kbytes"),
            (["--rsa", "10", "--multi", "y"], "--multi belongs to --bbs"),
            (["--bbs", "10", "--multi", "yes"], "y or n"),
            (["--bbs", "10", "--bits", "x"], "whole number of bits"),
            (["--bbs", "99999999999"], "whole number of kbytes"),
            (["--junit", "r.xml"], "--junit belongs to --battery"),
            (["--bbs", "1", "--quiet"], "--quiet belongs to --battery"),
            (["--battery", "0", "--bits", "128"], "--bits belongs to"),
            (["--help=yes"], "takes no value"),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for args, message in cases:
                with self.subTest(args=args):
                    code, out, err = run(args, cwd=tmp)
                    self.assertEqual(code, 2)
                    self.assertIn(message, err)
                    self.assertEqual(out, "")
            self.assertEqual(os.listdir(tmp), [])

    def test_help_and_version_need_no_display(self):
        code, out, err = run(["--help"])
        self.assertEqual((code, err), (0, ""))
        self.assertIn("--battery MINUTES [--junit FILE] [--quiet] [--no-pauses]", out)
        code, out, err = run(["--version"])
        self.assertEqual((code, err), (0, ""))
        self.assertRegex(out, r"^testbench 1\.03\nlibquorix 1\.03 \(.*libquorix\.so\.1\)\n$")

    def test_the_workbench_answers_help_and_version_without_a_display(self):
        code, out, err = run(["--help"], program=WORKBENCH)
        self.assertEqual((code, err), (0, ""))
        self.assertIn("workbench --help | --version", out)
        code, out, err = run(["--version"], program=WORKBENCH)
        self.assertEqual((code, err), (0, ""))
        self.assertRegex(out, r"^workbench 1\.03\nlibquorix 1\.03 \(.*libquorix\.so\.1\)\n$")
        code, out, err = run(["--battery", "0"], program=WORKBENCH)
        self.assertEqual((code, out), (2, ""))
        self.assertIn('unknown argument "--battery"', err)

    def test_a_library_that_cannot_be_loaded_exits_2(self):
        with tempfile.TemporaryDirectory() as tmp:
            empty = os.path.join(tmp, "empty")
            os.mkdir(empty)
            open(os.path.join(empty, "libquorix.so.1"), "wb").close()
            code, out, err = run(["--battery", "0"], {"LD_LIBRARY_PATH": empty})
            self.assertEqual((code, out), (2, ""))
            self.assertIn("cannot load libquorix.so.1", err)


class Battery(unittest.TestCase):
    def test_one_cycle_gives_the_windows_lines_and_a_case_for_every_test(self):
        with tempfile.TemporaryDirectory() as tmp:
            report = os.path.join(tmp, "r.xml")
            code, out, err = run(["--battery", "0", "--junit", report])
            self.assertEqual((code, err), (0, ""))
            lines = out.split("\n")
            self.assertEqual(lines[-1], "")
            lines = lines[:-1]
            self.assertEqual(lines[0], "Testprogram for QUORIX.dll")
            self.assertIn("Version of loaded QUORIX.dll: 1.03", lines)
            self.assertEqual(from_line(lines, "Tests started..."),
                             from_line(window_battery_lines(), "Tests started..."))
            done, errors = summary_count(lines)
            self.assertEqual(errors, 0)

            root = ET.parse(report).getroot()
            self.assertEqual(root.tag, "testsuites")
            cases = list(root.iter("testcase"))
            names = [(c.get("classname"), c.get("name")) for c in cases]
            # One case per test done in a cycle's battery, each named once.
            self.assertEqual(len(cases), done)
            self.assertEqual(len(set(names)), len(names))
            self.assertEqual(int(root.get("tests")), done)
            self.assertEqual(root.get("failures"), "0")
            self.assertEqual([c for c in cases if c.find("failure") is not None], [])
            self.assertIn(("testbench.one-time", "Checking AES testvectors"), names)
            self.assertIn(("testbench.cycle", "(1)a qx_Add, qx_Sub"), names)
            self.assertIn(("testbench.cycle", "(30) qx_Encrypt_Arc4, qx_Decrypt_Arc4"), names)

    def test_a_failing_check_exits_1_and_the_report_gives_its_lines_and_operands(self):
        with tempfile.TemporaryDirectory() as tmp:
            report = os.path.join(tmp, "r.xml")
            env = dict(STAND_IN_ENV, QX_FAULT_WRONG_RESULT="QX_SUB")
            code, out, err = run(["--battery", "0", "--no-pauses", "--junit", report], env)
            self.assertEqual((code, err), (1, ""))
            lines = out.split("\n")[:-1]
            self.assertIn("Error in (1)a qx_Add , qx_Sub", lines)
            done, errors = summary_count(lines)
            self.assertGreaterEqual(errors, 1)

            root = ET.parse(report).getroot()
            failed = {c.get("name"): c.find("failure") for c in root.iter("testcase") if c.find("failure") is not None}
            self.assertEqual(int(root.get("failures")), len(failed))
            failure = failed["(1)a qx_Add, qx_Sub"]
            self.assertEqual(failure.get("message"), "Error in (1)a qx_Add , qx_Sub (failed in 1 of 1 cycle)")
            text = failure.text.split("\n")
            self.assertEqual(text[:2], ["cycle 1:", "Error in (1)a qx_Add , qx_Sub"])
            values = {}
            for line in text[2:]:
                m = re.fullmatch(r"register (\d+) = (0x[0-9a-f]+|0) .*", line)
                if m:
                    values[int(m.group(1))] = int(m.group(2), 16) if m.group(2) != "0" else 0
            self.assertEqual(sorted(values), [1, 2, 3, 4])
            # The operands as the check left them: a + b, and (a + b) - b made wrong by one.
            self.assertEqual(values[3], values[1] + values[2])
            self.assertEqual(values[4], values[1] + 1)

    def test_quiet_prints_the_failing_lines_and_the_summary(self):
        env = dict(STAND_IN_ENV, QX_FAULT_WRONG_RESULT="QX_SUB")
        code, out, err = run(["--battery", "0", "--no-pauses", "--quiet"], env)
        self.assertEqual((code, err), (1, ""))
        lines = out.split("\n")[:-1]
        done, errors = summary_count(lines)
        # QX_SUB is wrong in (1)a and in (28)a; nothing else is shown.
        self.assertEqual(lines, ["Error in (1)a qx_Add , qx_Sub", "(28)a: qx_Incr", lines[2],
                                 "GlobalError: 0", "-" * 27])
        self.assertEqual(errors, 2)

    def test_an_older_library_is_warned_about_and_the_battery_runs(self):
        env = dict(STAND_IN_ENV, QX_FAULT_VERSION="102")
        code, out, err = run(["--battery", "0", "--quiet"], env)
        self.assertEqual(code, 0)
        self.assertEqual(err, "testbench: Loaded QUORIX.dll is an older version!\n"
                              "It must be atleast version V1.03\n")
        self.assertEqual(summary_count(out.split("\n"))[1], 0)


class Files(unittest.TestCase):
    def test_the_files_go_to_the_current_directory_in_chunks_of_1000_bytes(self):
        cases = [
            (["--bbs", "3"], "BBS.txt", 3000, "BBS modulus bitlenght:  128"),
            (["--bbs", "2", "--bits", "256", "--multi", "n"], "BBS.txt", 2000, "BBS modulus bitlenght:  256"),
            (["--rsa", "2"], "RSA.txt", 2000, "RSA modulus bitlenght:  128"),
            (["--rsa", "0"], None, 0, "RSA modulus bitlenght:  128"),
        ]
        for args, name, size, bits_line in cases:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as tmp:
                code, out, err = run(args, cwd=tmp)
                self.assertEqual((code, err), (0, ""))
                lines = out.split("\n")[:-1]
                self.assertIn(bits_line, lines)
                self.assertEqual(lines[-2:], ["Data was generated...", "-" * 27])
                self.assertEqual(os.listdir(tmp), [name] if name else [])
                if name:
                    self.assertEqual(os.path.getsize(os.path.join(tmp, name)), size)
                    self.assertIn(os.path.join(os.path.realpath(tmp), name), lines)

    def test_a_file_that_is_not_written_exits_1(self):
        with tempfile.TemporaryDirectory() as tmp:
            # A bit length the library refuses: no generator, no data.
            code, out, err = run(["--bbs", "1", "--bits", "8"], cwd=tmp)
            self.assertEqual(code, 1)
            self.assertIn("No BBS generator for this bit length: no data written", out)
            self.assertEqual(os.listdir(tmp), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
