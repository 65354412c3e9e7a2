# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Needs: python3
"""Android.bp read as Soong reads it: the one reader of the file, for
android_bp_check.py (what only the platform can use, against the tree) and
android_bp_build.py (every cc module built from it).

parse() takes the Blueprint language: modules `type { name: value, ... }`,
variables (`x = value`, `x += value`, then used by name), strings (with Go's
escapes, or back-quoted raw), integers, booleans, lists and maps, `+` joining
strings, lists or integers, and `//` and `/* */` comments. Like Soong it
refuses a module type, a property or a value type it does not know, a
property given twice, a variable set twice or used before it is set; every
error names FILE:LINE:COLUMN.

Blueprint.resolve(name, config) gives a module's properties as Soong applies
them to its host variant: each of its defaults first (depth first, in the
order listed; a defaults module's own defaults before it), lists joined with
the defaults' entries first, a scalar the module sets winning over its
defaults'; then the soong_config_variables branch the config picks, appended;
then arch { x86_64 }, multilib { lib64 } and the target { } branches that
select a glibc Linux host, appended."""
import re

STRING, LIST, BOOL, INT, MAP = "string", "list of strings", "bool", "int", "map"

# What each module type accepts (Soong rejects anything else), and its type.
_COMMON = {
    "name": STRING, "defaults": LIST, "visibility": LIST, "licenses": LIST, "enabled": BOOL,
    "host_supported": BOOL, "device_supported": BOOL, "vendor_available": BOOL, "vendor": BOOL,
    "product_available": BOOL, "recovery_available": BOOL, "ramdisk_available": BOOL,
    "vendor_ramdisk_available": BOOL, "apex_available": LIST, "min_sdk_version": STRING,
    "sdk_version": STRING, "owner": STRING, "required": LIST, "host_required": LIST,
    "target_required": LIST, "compile_multilib": STRING, "target": MAP, "arch": MAP,
    "multilib": MAP, "product_specific": BOOL, "soc_specific": BOOL, "proprietary": BOOL,
    "system_ext_specific": BOOL, "dist": MAP, "notice": STRING, "init_rc": LIST,
    "vintf_fragments": LIST,
}
_CC = dict(_COMMON, **{
    "srcs": LIST, "exclude_srcs": LIST, "cflags": LIST, "cppflags": LIST, "conlyflags": LIST,
    "asflags": LIST, "ldflags": LIST, "cpp_std": STRING, "c_std": STRING, "include_dirs": LIST,
    "local_include_dirs": LIST, "export_include_dirs": LIST, "export_system_include_dirs": LIST,
    "include_build_directory": BOOL, "shared_libs": LIST, "static_libs": LIST,
    "whole_static_libs": LIST, "header_libs": LIST, "runtime_libs": LIST,
    "system_shared_libs": LIST, "export_shared_lib_headers": LIST,
    "export_static_lib_headers": LIST, "export_header_lib_headers": LIST,
    "generated_headers": LIST, "generated_sources": LIST, "export_generated_headers": LIST,
    "stl": STRING, "rtti": BOOL, "data": LIST, "data_libs": LIST, "data_bins": LIST,
    "version_script": STRING, "sanitize": MAP, "strip": MAP, "pack_relocations": BOOL,
    "allow_undefined_symbols": BOOL, "nocrt": BOOL, "stem": STRING, "suffix": STRING,
    "relative_install_path": STRING, "symlinks": LIST, "static_executable": BOOL,
    "static": MAP, "shared": MAP, "double_loadable": BOOL, "installable": BOOL, "lto": MAP,
    "tidy": BOOL, "tidy_checks": LIST, "tidy_flags": LIST, "host_ldlibs": LIST,
    "use_version_lib": BOOL, "native_coverage": BOOL, "header_abi_checker": MAP, "stubs": MAP,
    "unexported_symbols_list": STRING, "dynamic_list": STRING, "whole_program_vtables": BOOL,
    "afdo": BOOL, "openmp": BOOL,
})
_TEST = {
    "test_suites": LIST, "test_config": STRING, "test_config_template": STRING,
    "test_options": MAP, "auto_gen_config": BOOL, "gtest": BOOL, "isolated": BOOL,
    "test_per_src": BOOL, "require_root": BOOL, "per_testcase_directory": BOOL,
}
_FUZZ = {"corpus": LIST, "dictionary": STRING, "fuzz_config": MAP, "fuzzing_frameworks": MAP}
SCHEMAS = {
    "cc_library": _CC, "cc_library_shared": _CC, "cc_library_static": _CC,
    "cc_library_headers": _CC, "cc_binary": _CC, "cc_test": dict(_CC, **_TEST),
    "cc_benchmark": dict(_CC, **_TEST), "cc_fuzz": dict(_CC, **_FUZZ),
    "cc_defaults": dict(_CC, **_TEST, **_FUZZ),
    "package": {"default_applicable_licenses": LIST, "default_visibility": LIST},
    "license": {"name": STRING, "visibility": LIST, "license_kinds": LIST,
                "license_text": LIST, "package_name": STRING},
    "soong_config_module_type": {"name": STRING, "module_type": STRING,
                                 "config_namespace": STRING, "variables": LIST,
                                 "bool_variables": LIST, "value_variables": LIST,
                                 "properties": LIST},
    "soong_config_string_variable": {"name": STRING, "values": LIST},
    "soong_config_bool_variable": {"name": STRING},
}
CC_TYPES = {kind for kind in SCHEMAS if kind.startswith("cc_") and kind != "cc_defaults"}
# The arch, multilib and target branches Soong selects for an x86-64 glibc
# Linux host, in the order it appends them.
HOST_BRANCHES = (("arch", "x86_64"), ("multilib", "lib64"), ("target", "host"),
                 ("target", "linux"), ("target", "host_linux"), ("target", "not_windows"),
                 ("target", "glibc"), ("target", "linux_glibc"),
                 ("target", "linux_glibc_x86_64"))
# Properties a module does not take from its defaults.
_NOT_INHERITED = {"name", "defaults", "visibility"}


class BlueprintError(Exception):
    pass


class Module:
    def __init__(self, kind, props, line):
        self.kind, self.props, self.line = kind, props, line
        self.name = props.get("name")


_TOKEN = re.compile(r"""
    (?P<space>\s+) | (?P<comment>//[^\n]*|/\*.*?\*/) |
    (?P<string>"(?:[^"\\\n]|\\.)*") | (?P<raw>`[^`]*`) |
    (?P<int>-?[0-9]+) | (?P<ident>[A-Za-z_][A-Za-z0-9_]*) |
    (?P<punct>\+=|[{}\[\]():,=+])""", re.S | re.X)
_ESCAPES = {"a": "\a", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v",
            "\\": "\\", '"': '"', "'": "'"}


def _unquote(token, where):
    def escape(match):
        text = match.group(1)
        if text[0] in _ESCAPES:
            return _ESCAPES[text[0]]
        if text[0] in "xuU":
            return chr(int(text[1:], 16))
        return chr(int(text, 8))
    body = token[1:-1]
    if re.search(r'\\(?![abfnrtv\\"\']|x[0-9a-fA-F]{2}|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|[0-7]{3})',
                 body):
        raise BlueprintError(where + ": invalid escape in string " + token)
    return re.sub(r'\\([abfnrtv\\"\']|x[0-9a-fA-F]{2}|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|[0-7]{3})',
                  escape, body)


def _tokens(text, path):
    pos, line, start = 0, 1, 0
    while pos < len(text):
        match = _TOKEN.match(text, pos)
        where = "%s:%d:%d" % (path, line, pos - start + 1)
        if not match:
            raise BlueprintError("%s: unexpected %r" % (where, text[pos]))
        kind, value = match.lastgroup, match.group()
        if kind == "string":
            yield "value", _unquote(value, where), where
        elif kind == "raw":
            yield "value", value[1:-1], where
        elif kind == "int":
            yield "value", int(value), where
        elif kind == "ident" and value in ("true", "false"):
            yield "value", value == "true", where
        elif kind in ("ident", "punct"):
            yield kind, value, where
        newlines = value.count("\n")
        if newlines:
            line += newlines
            start = match.start() + value.rindex("\n") + 1
        pos = match.end()
    yield "end", None, "%s:%d:%d" % (path, line, pos - start + 1)


def _type_name(value):
    if isinstance(value, bool):
        return BOOL
    if isinstance(value, int):
        return INT
    if isinstance(value, str):
        return STRING
    if isinstance(value, dict):
        return MAP
    return LIST if all(isinstance(item, str) for item in value) else "list"


class _Parser:
    def __init__(self, text, path):
        self.tokens = list(_tokens(text, path))
        self.pos = 0
        self.variables = {}

    def peek(self):
        return self.tokens[self.pos]

    def take(self, want=None):
        kind, value, where = self.tokens[self.pos]
        if want is not None and value != want:
            raise BlueprintError("%s: expected %r, found %s" % (
                where, want, "the end of the file" if kind == "end" else repr(value)))
        self.pos += 1
        return kind, value, where

    def operand(self):
        kind, value, where = self.take()
        if kind == "value":
            return value
        if kind == "ident":
            if value not in self.variables:
                raise BlueprintError("%s: variable %s is not set" % (where, value))
            return self.variables[value]
        if value == "[":
            items = []
            while self.peek()[1] != "]":
                items.append(self.expression())
                if self.peek()[1] != "]":
                    self.take(",")
            self.take("]")
            return items
        if value == "{":
            return self.properties("}")
        raise BlueprintError("%s: expected a value, found %s" % (
            where, "the end of the file" if kind == "end" else repr(value)))

    def expression(self):
        where = self.peek()[2]
        value = self.operand()
        while self.peek()[1] == "+" and self.peek()[0] == "punct":
            self.take()
            value = _join(value, self.operand(), where)
        return value

    def properties(self, close):
        props = {}
        while self.peek()[1] != close:
            kind, key, where = self.take()
            if kind != "ident":
                raise BlueprintError("%s: expected a property name, found %r" % (where, key))
            if key in props:
                raise BlueprintError("%s: property %s given twice" % (where, key))
            self.take(":")
            props[key] = self.expression()
            if self.peek()[1] != close:
                self.take(",")
        self.take(close)
        return props

    def file(self):
        modules = []
        while self.peek()[0] != "end":
            kind, name, where = self.take()
            if kind != "ident":
                raise BlueprintError("%s: expected a module type or variable, found %r"
                                     % (where, name))
            operator = self.peek()[1]
            if operator in ("=", "+="):
                self.take()
                value = self.expression()
                if operator == "=" and name in self.variables:
                    raise BlueprintError("%s: variable %s is already set" % (where, name))
                if operator == "+=":
                    if name not in self.variables:
                        raise BlueprintError("%s: += to variable %s, which is not set"
                                             % (where, name))
                    value = _join(self.variables[name], value, where)
                self.variables[name] = value
            elif operator == "{":
                self.take()
                modules.append(Module(name, self.properties("}"), where))
            else:
                raise BlueprintError("%s: expected '{', '=' or '+=' after %s" % (where, name))
        return modules


def _join(left, right, where):
    if type(left) is not type(right) or isinstance(left, (bool, dict)):
        raise BlueprintError("%s: cannot join %s and %s with +"
                             % (where, _type_name(left), _type_name(right)))
    return left + right


def _check_types(props, schema, where, what):
    for key, value in props.items():
        if key not in schema:
            raise BlueprintError("%s: %s: unrecognized property %s" % (where, what, key))
        if key in ("target", "arch", "multilib") and isinstance(value, dict):
            for branch, branch_props in value.items():
                if not isinstance(branch_props, dict):
                    raise BlueprintError("%s: %s: %s.%s is not a map" % (where, what, key, branch))
                _check_types(branch_props, schema, where, "%s %s.%s" % (what, key, branch))
        elif _type_name(value) != schema[key]:
            raise BlueprintError("%s: %s: %s is a %s, not a %s"
                                 % (where, what, key, _type_name(value), schema[key]))


def _prepend(defaults, own):
    merged = {key: value for key, value in defaults.items() if key not in _NOT_INHERITED}
    for key, value in own.items():
        if key in merged and isinstance(value, list):
            merged[key] = merged[key] + value
        elif key in merged and isinstance(value, dict):
            merged[key] = _prepend(merged[key], value)
        else:
            merged[key] = value
    return merged


def _append(own, extra):
    return _prepend(own, extra) if extra else dict(own)


class Blueprint:
    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as source:
            self.modules = _Parser(source.read(), path).file()
        self.by_name = {}
        self.config_types = {m.name: m for m in self.modules
                             if m.kind == "soong_config_module_type"}
        for module in self.modules:
            kind = self.kind(module)
            if kind not in SCHEMAS:
                raise BlueprintError("%s: unrecognized module type %s" % (module.line, module.kind))
            schema = SCHEMAS[kind]
            if module.kind in self.config_types:
                schema = dict(schema, soong_config_variables=MAP)
            _check_types(module.props, schema, module.line, "%s %s" % (module.kind, module.name))
            if module.name is None:
                if module.kind != "package":
                    raise BlueprintError("%s: %s without a name" % (module.line, module.kind))
            elif module.name in self.by_name:
                raise BlueprintError("%s: module %s defined twice (also at %s)"
                                     % (module.line, module.name, self.by_name[module.name].line))
            else:
                self.by_name[module.name] = module

    def kind(self, module):
        """The module type, a soong_config_module_type replaced by the one it makes."""
        made = self.config_types.get(module.kind)
        return made.props.get("module_type") if made else module.kind

    def cc_modules(self):
        return [module for module in self.modules if self.kind(module) in CC_TYPES]

    def resolve(self, name, config=None, host=True):
        """The properties of module NAME, its defaults and branches applied."""
        return self._resolve(self.by_name[name], config or {}, host, ())

    def _resolve(self, module, config, host, seen):
        props = {}
        for default in module.props.get("defaults", []):
            target = self.by_name.get(default)
            if target is None or self.kind(target) != "cc_defaults":
                raise BlueprintError("%s: %s: %s is not a cc_defaults module"
                                     % (module.line, module.name, default))
            if default in seen:
                raise BlueprintError("%s: %s: defaults loop through %s"
                                     % (module.line, module.name, default))
            props = _prepend(props, self._resolve(target, config, False, seen + (default,)))
        props = _prepend(props, module.props)
        props = _append(props, self._config_branches(module, props.pop("soong_config_variables",
                                                                         None), config))
        if host:
            for group, branch in HOST_BRANCHES:
                props = _append(props, props.get(group, {}).get(branch, {}))
            for group in ("arch", "multilib", "target"):
                props.pop(group, None)
        return props

    def _config_branches(self, module, variables, config):
        if variables is None:
            return {}
        made = self.config_types[module.kind].props
        namespace = made.get("config_namespace", "")
        allowed = set(made.get("properties", []))
        chosen = {}
        for variable, branches in variables.items():
            if variable in made.get("variables", []):
                declared = self.by_name.get(variable)
                if declared is None or declared.kind != "soong_config_string_variable":
                    raise BlueprintError("%s: %s: no soong_config_string_variable %s"
                                         % (module.line, module.name, variable))
                values = declared.props.get("values", [])
                for value in branches:
                    if value not in values and value != "conditions_default":
                        raise BlueprintError("%s: %s: %s has no value %s (values: %s)"
                                             % (module.line, module.name, variable, value,
                                                " ".join(values)))
                value = config.get("%s.%s" % (namespace, variable))
                if value is not None and value not in values:
                    raise BlueprintError("%s.%s=%s is not one of %s"
                                         % (namespace, variable, value, " ".join(values)))
                branch = branches.get(value, branches.get("conditions_default", {}))
            elif variable in made.get("bool_variables", []):
                on = config.get("%s.%s" % (namespace, variable)) == "true"
                branch = branches if on else branches.get("conditions_default", {})
                branch = {k: v for k, v in branch.items() if k != "conditions_default"}
            else:
                raise BlueprintError("%s: %s: %s is not a variable of %s"
                                     % (module.line, module.name, variable, module.kind))
            for key in branch:
                if key not in allowed:
                    raise BlueprintError("%s: %s: %s may not set %s (properties: %s)"
                                         % (module.line, module.name, module.kind, key,
                                            " ".join(sorted(allowed))))
            chosen = _append(chosen, branch)
        return chosen
