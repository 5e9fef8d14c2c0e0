#!/usr/bin/env python3
"""Finds sources that compile only beside other sources: a name declared in a named namespace of
one of our headers, used unqualified in a source that never opens that namespace (no "using
namespace", no "using N::name", no code inside "namespace N") in itself or in the headers it
includes. Such a source compiles in a batch of the unity build where an earlier source brings the
namespace in, and fails on its own (scripts/build.sh, scripts/sanitize.sh).

    scripts/check-standalone-names.py [TOP]

Prints "file:line: name" for each such use and exits 1 when there is one. Comments and literals
do not count. The scan is textual and takes a second or two; it reads every .h and .cpp of src/,
tests/, tools/, bench/ and fuzz/."""

import os
import re
import sys

FOLDERS = ("src", "tests", "tools", "bench", "fuzz")
KEYWORDS = set("""alignas alignof and asm auto bool break case catch char class const constexpr
const_cast continue decltype default delete do double dynamic_cast else enum explicit export extern
false final float for friend goto if inline int long mutable namespace new noexcept not nullptr
operator or override private protected public register reinterpret_cast return short signed sizeof
static static_assert static_cast struct switch template this throw true try typedef typeid typename
union unsigned using virtual void volatile while""".split())
TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|\d[\w.']*|\S")


def strip(code):
    """The code with comments, string and character literals blanked (lines are kept)."""
    out = []
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        if code.startswith("//", i):
            j = code.find("\n", i)
            i = n if j < 0 else j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * code.count("\n", i, j))
            i = j
        elif code.startswith('R"', i) and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', code[i:])
            if m is None:
                out.append(c)
                i += 1
                continue
            end = code.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * code.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and code[j] != c and code[j] != "\n":
                j += 2 if code[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        elif c == "#":
            # Preprocessor lines stay (includes are read from them); continuations are joined.
            j = i
            while True:
                j = code.find("\n", j)
                if j < 0 or code[j - 1] != "\\":
                    break
                j += 1
            j = n if j < 0 else j
            out.append(code[i:j].replace("\\\n", "  ") + "\n" * code.count("\\\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def tokens(code):
    """(token, line) pairs of the code, preprocessor lines left out."""
    result = []
    for number, line in enumerate(code.split("\n"), 1):
        if line.lstrip().startswith("#"):
            continue
        result.extend((t, number) for t in TOKEN.findall(line))
    return result


def includes(code):
    return re.findall(r'^\s*#\s*include\s*"([^"]+)"', code, re.M)


class Scan:
    """What one file declares and opens."""

    def __init__(self, code):
        self.includes = includes(code)
        self.opened = set()        # namespaces opened by "using namespace"
        self.inside = set()        # namespaces this file's own code is in
        self.usedNames = set()     # "using N::name"
        self.declared = {}         # name -> namespaces it is declared in at namespace scope
        self.other = set()         # names declared elsewhere (global scope, classes, blocks)
        self.types = set()         # names declared as classes, enumerations or type aliases
        self.tokens = tokens(code)
        self.walk()

    def walk(self):
        toks = [t for t, _ in self.tokens]
        scopes = []                # "ns:<name>", "anon" or "block"
        pending = []
        paren = 0
        i = 0

        def namespaceOfScope():
            if not scopes or scopes[-1] == "block":
                return None
            names = [s[3:] for s in scopes if s.startswith("ns:")]
            return "::".join(names) if scopes[-1].startswith("ns:") else ""

        while i < len(toks):
            t = toks[i]
            if t == "namespace" and i + 1 < len(toks):
                j = i + 1
                name = []
                while j < len(toks) and (toks[j] == "::" or re.match(r"[A-Za-z_]", toks[j])) and toks[j] != "{":
                    if toks[j] != "::":
                        name.append(toks[j])
                    j += 1
                if j < len(toks) and toks[j] == "{":
                    if name:
                        for k in range(len(name)):
                            scopes.append("ns:" + name[k])
                        pending.append(len(name))
                        full = [s[3:] for s in scopes if s.startswith("ns:")]
                        for k in range(1, len(full) + 1):
                            self.inside.add("::".join(full[:k]))
                    else:
                        scopes.append("anon")
                        pending.append(1)
                    i = j + 1
                    continue
                if j < len(toks) and toks[j] == "=":
                    i = j
                    continue
            if t == "using" and i + 1 < len(toks):
                if toks[i + 1] == "namespace":
                    j = i + 2
                    name = []
                    while j < len(toks) and toks[j] != ";":
                        if toks[j] != "::":
                            name.append(toks[j])
                        j += 1
                    self.opened.add("::".join(name))
                    i = j
                    continue
                j = i + 1
                parts = []
                while j < len(toks) and toks[j] not in (";", "="):
                    parts.append(toks[j])
                    j += 1
                if j < len(toks) and toks[j] == ";" and "::" in parts:
                    self.usedNames.add(parts[-1])
                elif j < len(toks) and toks[j] == "=" and parts:
                    self.declare(parts[-1], namespaceOfScope(), paren, True)
                i = j
                continue
            if t == "{":
                scopes.append("block")
                pending.append(1)
            elif t == "}":
                if pending:
                    for _ in range(pending.pop()):
                        scopes.pop()
            elif t == "(":
                paren += 1
            elif t == ")":
                paren = max(0, paren - 1)
            elif t in ("typename", "class") and i + 2 < len(toks) and toks[i + 2] in (",", ">", "=", "..."):
                # A template parameter.
                self.other.add(toks[i + 1])
            elif t == "[" and i > 0 and toks[i - 1] in ("auto", "&", "&&"):
                # A structured binding.
                j = i + 1
                while j < len(toks) and toks[j] != "]":
                    self.other.add(toks[j])
                    j += 1
            elif t == "enum":
                # The enumerators: in the enclosing namespace unless the enumeration is scoped.
                j = i + 1
                scoped = j < len(toks) and toks[j] in ("class", "struct")
                while j < len(toks) and toks[j] not in ("{", ";"):
                    j += 1
                if j < len(toks) and toks[j] == "{":
                    k, depth, expectName = j + 1, 0, True
                    while k < len(toks) and not (toks[k] == "}" and depth == 0):
                        if toks[k] in ("(", "{"):
                            depth += 1
                        elif toks[k] in (")", "}"):
                            depth -= 1
                        elif depth == 0 and toks[k] == ",":
                            expectName = True
                        elif depth == 0 and expectName and re.match(r"[A-Za-z_]\w*$", toks[k]):
                            self.declare(toks[k], None if scoped else namespaceOfScope(), paren)
                            expectName = False
                        k += 1
                if i + 1 < len(toks):
                    k = i + 1
                    while k < len(toks) and toks[k] in ("class", "struct"):
                        k += 1
                    if k + 1 < len(toks) and re.match(r"[A-Za-z_]\w*$", toks[k]) and toks[k + 1] in ("{", ";", ":"):
                        self.declare(toks[k], namespaceOfScope(), paren, True)
            elif t in ("struct", "class") and i + 1 < len(toks):
                j = i + 1
                while j < len(toks) and toks[j] in ("class", "struct", "final") or (j < len(toks) and toks[j].startswith("JUCE_")):
                    j += 1
                if j < len(toks) and re.match(r"[A-Za-z_]\w*$", toks[j]) and j + 1 < len(toks) \
                        and toks[j + 1] in ("{", ";", ":", "final"):
                    self.declare(toks[j], namespaceOfScope(), paren, True)
            elif re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS and i + 1 < len(toks) and i > 0:
                nxt, prev = toks[i + 1], toks[i - 1]
                if nxt == "::" and prev != "::" and "block" not in scopes:
                    # An out-of-line definition (N::f (...) {...}, N::T N::x): its code sees N.
                    j, parts = i, []
                    while j + 1 < len(toks) and toks[j + 1] == "::" and j + 2 < len(toks):
                        parts.append(toks[j])
                        j += 2
                    if j + 1 < len(toks) and toks[j + 1] in ("(", "=", "{", "["):
                        for k in range(1, len(parts) + 1):
                            self.inside.add("::".join(parts[:k]))
                if nxt == "=" and prev == "," and paren == 0:
                    # A later declarator of a list (int a = 1, b = 2).
                    self.declare(t, namespaceOfScope(), paren)
                if nxt in ("(", "=", "{", "[", ";", ",", ")") and prev not in ("::", ".", "->", "operator", "~") \
                        and (re.match(r"[A-Za-z_]\w*$", prev) and prev not in ("return", "new", "delete", "throw", "case", "goto")
                             or prev in (">", "*", "&", "&&")):
                    self.declare(t, namespaceOfScope(), paren)
            i += 1

    def declare(self, name, namespace, paren, isType=False):
        if name.isupper() or name in KEYWORDS:
            return
        if isType:
            self.types.add(name)
        if namespace and paren == 0:
            self.declared.setdefault(name, set()).add(namespace)
        else:
            self.other.add(name)


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    files = []
    for folder in FOLDERS:
        for root, _, names in os.walk(os.path.join(top, folder)):
            files.extend(os.path.join(root, n) for n in sorted(names) if n.endswith((".h", ".cpp")))
    scans = {}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            scans[path] = Scan(strip(f.read()))

    headers = [p for p in files if p.endswith(".h")]
    byTail = {}
    for h in headers:
        parts = h.split(os.sep)
        for k in range(1, len(parts)):
            byTail.setdefault("/".join(parts[-k:]), []).append(h)

    def resolve(path, name):
        local = os.path.normpath(os.path.join(os.path.dirname(path), name))
        if local in scans:
            return local
        found = byTail.get(os.path.normpath(name), [])
        return found[0] if len(found) == 1 else None

    closures = {}

    def closure(path):
        if path in closures:
            return closures[path]
        closures[path] = {path}
        result = {path}
        for name in scans[path].includes:
            target = resolve(path, name)
            if target is not None:
                result |= closure(target)
        closures[path] = result
        return result

    # Names declared in exactly one named namespace of the headers and nowhere else.
    namespaced, elsewhere, types = {}, set(), set()
    for h in headers:
        for name, spaces in scans[h].declared.items():
            namespaced.setdefault(name, set()).update(spaces)
        elsewhere |= scans[h].other
        types |= scans[h].types
    candidates = {n: s.pop() for n, s in namespaced.items() if len(s) == 1 and n not in elsewhere}

    faults = []
    for path in files:
        if not path.endswith(".cpp"):
            continue
        scan = scans[path]
        opened, named = set(scan.inside), set(scan.usedNames)
        for f in closure(path):
            opened |= scans[f].opened
            named |= scans[f].usedNames
        own = set(scan.declared) | scan.other
        toks = scan.tokens
        for k, (t, line) in enumerate(toks):
            space = candidates.get(t)
            if space is None or space in opened or t in named or t in own:
                continue
            if k > 0 and toks[k - 1][0] in ("::", ".", "->"):
                continue
            if k + 1 < len(toks) and toks[k + 1][0] == "::" and t not in types:
                continue
            faults.append("%s:%d: %s (declared in namespace %s, which this source never opens)"
                          % (os.path.relpath(path, top), line, t, space))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
