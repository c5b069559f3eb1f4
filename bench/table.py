#!/usr/bin/env python3
"""table.py  Prints the benchmark table (Markdown) from one run's result files in a directory:
library.json and programs.json (Google Benchmark), python.json, openssl.json and gui.txt
("QXBENCH {json}" lines). Every ratio is made of figures of the same run."""
import json
import os
import re
import statistics
import sys

UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load_gbench(path, cpu, aggregate="median"):
    """name (without the /iterations: and /manual_time parts) -> entry with 'seconds' (CPU time
    when cpu, else wall time). Repeated rows give their `aggregate` (median or mean); a row run
    once gives that run."""
    out = {}
    if not os.path.exists(path):
        return out
    with open(path) as f:
        data = json.load(f)
    singles = {}
    for b in data.get("benchmarks", []):
        name = re.sub(r"/(iterations:\d+|repeats:\d+|manual_time|real_time)", "", b.get("run_name", b["name"]))
        entry = dict(b)
        if b.get("error_occurred"):
            entry["seconds"] = None
        else:
            entry["seconds"] = b["cpu_time" if cpu else "real_time"] * UNIT[b.get("time_unit", "ns")]
        if name.endswith("/paired"):
            # Both sides of a row run in turn in one benchmark: a counter "<side>_seconds" each.
            row = name[: -len("/paired")]
            for key, value in b.items():
                if key.endswith("_seconds") and not b.get("error_occurred"):
                    out[f"{row}/{key[: -len('_seconds')]}"] = {"seconds": value, "paired": True}
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == aggregate:
                out[name] = entry
        elif name not in singles or entry["seconds"] is None:
            singles[name] = entry
    for name, entry in singles.items():
        out.setdefault(name, entry)
    return out


def load_rows(path):
    if not os.path.exists(path):
        return {}, {}
    with open(path) as f:
        data = json.load(f)
    return data.get("rows", {}), data


def fmt_time(s):
    if s is None:
        return "n/a"
    if s >= 1:
        return f"{s:.3f} s"
    if s >= 1e-3:
        return f"{s * 1e3:.3f} ms"
    if s >= 1e-6:
        return f"{s * 1e6:.2f} us"
    return f"{s * 1e9:.0f} ns"


def fmt_rate(bytes_per_s):
    return "n/a" if bytes_per_s is None else f"{bytes_per_s / 1e6:.0f} MB/s"


def verdict(ok):
    return "n/a" if ok is None else ("yes" if ok else "**NO**")


def main(d):
    lib = {}
    lib.update(load_gbench(os.path.join(d, "library-light.json"), cpu=True, aggregate="min"))
    lib.update(load_gbench(os.path.join(d, "library-heavy.json"), cpu=True, aggregate="mean"))
    # Decimal text at 10^7 digits is the same work every time, as the quick rows: minima too.
    for name, entry in load_gbench(os.path.join(d, "library-heavy.json"), cpu=True, aggregate="min").items():
        if "decimal/" in name:
            lib[name] = entry
    prog = load_gbench(os.path.join(d, "programs.json"), cpu=False)
    py_rows, py = load_rows(os.path.join(d, "python.json"))
    ossl_rows, ossl = load_rows(os.path.join(d, "openssl.json"))
    gui = {}
    gui_path = os.path.join(d, "gui.txt")
    if os.path.exists(gui_path):
        for line in open(gui_path):
            if line.startswith("QXBENCH "):
                r = json.loads(line[len("QXBENCH "):])
                gui.setdefault(r["row"], []).append(r)

    def lt(row, side):
        e = lib.get(f"{row}/{side}")
        return None if e is None else e["seconds"]

    rows = sorted({n.rsplit("/", 1)[0] for n in lib})
    order = ["add", "mul", "divide", "powmod", "todecimal", "fromdecimal", "prime", "rsakey", "dhparams",
             "aes128cbc", "aes128cbc-generic", "aes128ecb", "arcfour", "sha256", "bbsfile", "rsafile"]

    def key(r):
        task, size = r.split("/")
        return (order.index(task) if task in order else 99, int(size))

    rows.sort(key=key)
    misses = []

    print("## The library against GMP and Nettle called directly\n")
    print("Times are CPU time per call: minima of 25 repetitions in random order for the rows up to 1,000,000 digits "
          "and the ciphers, and of 11 repetitions for decimal text at 10,000,000 digits (their work is the same every time, and the machine's slow spells only add time), means over a fixed number of runs for the rest (random primes and RSA keys: one run of each side in turn; the others: one run per repetition, both sides interleaved in random order). "
          "Layer cost = library time / direct time. Target: at most 1.10 on every row whose direct time is above 10 us.\n")
    print("| row | library | direct | direct side | library / direct | target met |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        if r.startswith("aes128cbc-generic"):
            continue
        q = lt(r, "qx")
        for side in ("gmp", "nettle"):
            t = lt(r, side)
            if f"{r}/{side}" not in lib:
                continue
            ratio = None if (q is None or t is None) else q / t
            ok = None
            if ratio is not None and t > 10e-6:
                ok = ratio <= 1.10
                if not ok:
                    misses.append(f"{r} vs {side}: {ratio:.2f}")
            extra = ""
            if side == "nettle" and r.startswith("rsakey"):
                extra = " (Nettle's provable primes)"
            print(f"| {r} | {fmt_time(q)} | {fmt_time(t)} | {side}{extra} | "
                  f"{'n/a' if ratio is None else f'{ratio:.2f}'} | {verdict(ok) if t and t > 10e-6 else 'below 10 us'} |")
    for size in ("16384", "1000000"):
        g, s = lt(f"aes128cbc-generic/{size}", "nettle"), lt(f"aes128cbc/{size}", "nettle")
        if g and s:
            print(f"| (reference) Nettle generic cbc_encrypt / cbc_aes128_encrypt, {size} bytes | | | | {g / s:.2f} | |")

    print(f"\n## The library against Python {py.get('python', '?')} integers\n")
    print("Speed-up = Python time / library time. Target: at least 100 for decimal text at 10,000,000 digits both ways.\n")
    print("| row | library | Python | speed-up | target met | note |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        if r not in py_rows:
            continue
        q, p = lt(r, "qx"), py_rows[r]["seconds"]
        up = None if (q is None or p is None) else p / q
        ok = None
        if r in ("todecimal/10000000", "fromdecimal/10000000") and up is not None:
            ok = up >= 100
            if not ok:
                misses.append(f"{r} vs Python: {up:.0f}x")
        print(f"| {r} | {fmt_time(q)} | {fmt_time(p)} | {'n/a' if up is None else f'{up:.1f}x'} | "
              f"{verdict(ok) if ok is not None else '-'} | {py_rows[r].get('note', '')} |")

    print(f"\n## The library against {ossl.get('openssl', 'openssl')}\n")
    print("Speed-up = OpenSSL time / library time (throughput: library bytes per second / OpenSSL's). "
          "The library's figure here is its own run in the same minutes: each OpenSSL command alternates with one "
          "library call (throughput: rounds of 1 s each), and the +- figures are standard errors of the means. "
          f"Command start-up ({fmt_time(ossl.get('startup_seconds'))}, `openssl prime 3`) is subtracted from every command's time. "
          "Targets: primes at least 1.5x and DH parameters at least 3x at 512 and 1024 bits; 2048-bit RSA keys above 1x; "
          "AES-CBC and SHA-256 at least 0.90.\n")
    print("| row | library | OpenSSL | speed-up | target met | OpenSSL command |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        if r not in ossl_rows:
            continue
        task, size = r.split("/")
        paired = ossl_rows[r].get("library_seconds")  # the library's run beside OpenSSL's
        q, o = (lt(r, "qx") if paired is None else paired), ossl_rows[r]["seconds"]
        note = ossl_rows[r].get("note", "")
        if task in ("aes128cbc", "aes128ecb", "arcfour", "sha256"):
            # Paired throughput figures are seconds per byte, as OpenSSL's; the others per call.
            lib_rate = None if q is None else (1.0 / q if paired is not None else int(size) / q)
            o_rate = None if o is None else 1.0 / o
            up = None if (lib_rate is None or o_rate is None) else lib_rate / o_rate
            shown_q, shown_o = fmt_rate(lib_rate), fmt_rate(o_rate)
            target = 0.90 if task in ("aes128cbc", "sha256") else None
        else:
            up = None if (q is None or o is None or o <= 0) else o / q
            shown_q, shown_o = fmt_time(q), fmt_time(o)
            target = None
            if task == "prime" and size in ("512", "1024"):
                target = 1.5
            if task == "dhparams" and size in ("512", "1024"):
                target = 3.0
            if task == "rsakey" and size == "2048":
                target = 1.0000001
        ok = None if (target is None or up is None) else up >= target
        if ok is False:
            misses.append(f"{r} vs OpenSSL: {up:.2f}x")
        print(f"| {r} | {shown_q} | {shown_o} | {'n/a' if up is None else f'{up:.2f}x'} | "
              f"{verdict(ok) if target else '-'} | {note} |")

    print("\n## The programs\n")
    print("| row | figure | target | target met |")
    print("|---|---|---|---|")
    e = prog.get("testbench-bbsfile/128")
    if e:
        s = e.get("seconds")
        ok = None if s is None else s <= 1.0
        if ok is False:
            misses.append(f"default BBS.txt: {s:.2f} s")
        print(f"| testbench \"Blum-Blum-Shub algorithm\", defaults (128 bits, \"y\", 10,000 kbytes) | {fmt_time(s)} per file "
              f"(CPU {fmt_time(e.get('cpu_seconds_per_file'))}) | at most 1 s | {verdict(ok)} |")
    e = prog.get("testbench-rsafile/128")
    if e:
        print(f"| testbench \"RSA algorithm\", defaults (128 bits, 10,000 kbytes) | {fmt_time(e.get('seconds'))} per file "
              f"(CPU {fmt_time(e.get('cpu_seconds_per_file'))}) | - | - |")
    e = prog.get("testbench-battery")
    if e and e.get("seconds") is not None:
        print(f"| battery: cycles per second over a {e['seconds'] / 60:g}-minute run (real 1 ms pumps and pauses) | "
              f"{e['cycles_per_second']:.1f} ({e['cycles']:.0f} cycles) | - | - |")
        print(f"| battery: one cycle, paced / library and battery logic only | {e['paced_ms_per_cycle']:.2f} ms / "
              f"{e['library_ms_per_cycle']:.2f} ms | - | - |")
        print(f"| battery: share of a paced cycle spent in the library and the checks (beside the 3 pumps of 1 ms) | "
              f"{100 * e['library_share']:.0f}% | - | - |")
    elif e:
        print(f"| battery | error: {e.get('error_message', '')} | - | - |")
    for digits in ("100000", "1000000"):
        e = prog.get(f"workbench-scripted-result/{digits}")
        if e:
            print(f"| workbench, scripted platform: \"&Calculate\" of 7 ^ b to the result text, {int(digits):,} digits | "
                  f"{fmt_time(e.get('seconds'))} | - | - |")
    for digits in ("100000", "1000000"):
        runs = gui.get(f"workbench-gui-result/{digits}")
        if not runs:
            continue
        shown = statistics.mean(r["seconds"] for r in runs)
        logic = statistics.mean(r["logic_seconds"] for r in runs)
        laid = statistics.mean(r["laid_out_seconds"] for r in runs)
        target = digits == "1000000"
        ok = shown <= 2.0 if target else None
        if ok is False:
            misses.append(f"workbench window, {digits} digits: {shown:.2f} s")
        print(f"| workbench window under Xvfb: \"&Calculate\" of 7 ^ b to the first paint of the result, {int(digits):,} digits "
              f"(mean of {len(runs)}; command done {logic:.2f} s, text fully laid out {laid:.2f} s) | {fmt_time(shown)} | "
              f"{'at most 2 s' if target else '-'} | {verdict(ok) if target else '-'} |")

    print("\n## Rows that miss their target\n")
    for m in misses or ["none"]:
        print(f"- {m}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
