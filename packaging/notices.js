#!/usr/bin/env node
// Writes the notices of the third-party code the program contains, from the licence files of the
// installed packages themselves, when the program is built:
//   THIRD-PARTY-NOTICES.txt  every library compiled into the program or its pages: name, version,
//                            licence, copyright lines, the notices kept in the bundled files and
//                            the licence text (embedded in the program, shown on the settings
//                            page, put beside the Windows program)
//   copyright                the same, with our own files, in Debian's machine-readable format
//                            (/usr/share/doc/tovo/copyright)
// Sources: ui/package.json's dependencies with their files in ui/node_modules; the JSON library's
// headers with Debian's copyright file of nlohmann-json3-dev; for the Windows program also the
// MinGW-w64 runtime linked into it statically. A library without a licence text it can find stops
// the build.
//
// Usage: node notices.js --version V --platform linux|windows --ui DIR --license FILE
//                        --bundled 'pkg/file|pkg/file|pkg' --notices OUT [--copyright OUT]
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const RULE = '-'.repeat(78);
const COMMON_LICENSES = '/usr/share/common-licenses';
const NLOHMANN_DOC = '/usr/share/doc/nlohmann-json3-dev/copyright';
const NLOHMANN_VERSION = '/usr/include/nlohmann/detail/abi_macros.hpp';
const MINGW_DOC = '/usr/share/doc/mingw-w64-x86-64-dev/copyright';
const MAINTAINER = 'Tovo developers <tovo@users.noreply.github.com>';

function fail(message) {
  process.stderr.write('notices: ' + message + '\n');
  process.exit(1);
}

function args(argv) {
  const out = {};
  for (let i = 2; i + 1 < argv.length; i += 2) {
    if (!argv[i].startsWith('--')) fail('unexpected argument ' + argv[i]);
    out[argv[i].slice(2)] = argv[i + 1];
  }
  for (const key of ['version', 'platform', 'ui', 'license', 'bundled', 'notices']) {
    if (!out[key]) fail('--' + key + ' is required');
  }
  return out;
}

// --- Debian's machine-readable copyright files ------------------------------------------------

// Paragraphs of a DEP-5 file as objects of lower-case field names; continuation lines keep their
// text, a line holding only "." is an empty line.
function parseDep5(text) {
  const paragraphs = [];
  for (const block of text.split(/\n\s*\n/)) {
    const fields = {};
    let last = null;
    for (const line of block.split('\n')) {
      if (/^[ \t]/.test(line) && last) {
        const rest = line.trim();
        fields[last] += '\n' + (rest === '.' ? '' : rest);
      } else if (/^[A-Za-z-]+:/.test(line)) {
        const colon = line.indexOf(':');
        last = line.slice(0, colon).toLowerCase();
        fields[last] = line.slice(colon + 1).trim();
      }
    }
    if (Object.keys(fields).length) paragraphs.push(fields);
  }
  return paragraphs;
}

// The licence texts of a DEP-5 file by lower-case short name: stand-alone License paragraphs and
// texts given inline in a Files paragraph.
function dep5Licenses(paragraphs) {
  const texts = {};
  for (const p of paragraphs) {
    if (!p.license) continue;
    const [name, ...body] = p.license.split('\n');
    if (body.join('').trim()) texts[name.trim().toLowerCase()] = body.join('\n').trim();
  }
  return texts;
}

// One entry from the Files paragraphs of a DEP-5 file that `wanted` accepts (by their patterns).
function dep5Entry(file, wanted) {
  if (!fs.existsSync(file)) fail(file + ' is missing (run scripts/deps)');
  const paragraphs = parseDep5(fs.readFileSync(file, 'utf8'));
  const texts = dep5Licenses(paragraphs);
  const copyrights = [];
  const licenses = [];
  for (const p of paragraphs) {
    if (!p.files || !wanted(p.files.split(/\s+/))) continue;
    for (const c of p.copyright.split('\n').map((l) => l.trim())) {
      if (c && c !== 'public-domain' && !copyrights.includes(c)) copyrights.push(c);
    }
    // "A and B", "A or B": each licence text once.
    for (const name of p.license.split('\n')[0].trim().split(/\s+(?:and|or)\s+/i)) {
      if (!licenses.some((l) => l.toLowerCase() === name.toLowerCase())) licenses.push(name);
    }
  }
  if (!copyrights.length) fail('no copyright lines selected from ' + file);
  return {
    copyrights,
    licenses,
    texts: licenses.map((name) => {
      const text = texts[name.toLowerCase()];
      if (text === undefined && name.toLowerCase() !== 'public-domain') fail('no text of licence ' + name + ' in ' + file);
      return { name, text: text === undefined ? 'Dedicated to the public domain by its authors.' : text };
    }),
  };
}

// --- npm packages ------------------------------------------------------------------------------

function licenseFile(dir) {
  const names = fs.readdirSync(dir).filter((n) => /^(licen[sc]e|copying)(\.(md|txt))?$/i.test(n));
  return names.length ? path.join(dir, names.sort()[0]) : null;
}

// The notice comments at the head of a bundled file ("/*! ... */" or one with "@license").
function headerNotices(file) {
  const head = fs.readFileSync(file, 'utf8').slice(0, 4096);
  const notices = [];
  const re = /\/\*([\s\S]*?)\*\//g;
  let m;
  while ((m = re.exec(head)) && m.index < 2048) {
    const body = m[1];
    if (!body.startsWith('!') && !/@license|copyright/i.test(body)) continue;
    const lines = body.replace(/^!/, '').split('\n').map((l) => l.replace(/^\s*\*\s?/, '').trim()).filter(Boolean);
    notices.push(lines.join('\n'));
  }
  return notices;
}

function copyrightLines(text) {
  return text.split('\n').map((l) => l.trim()).filter((l) => /^(copyright\b|\(c\)|©)/i.test(l));
}

// The copyright statements inside a notice comment, wherever they stand in its lines.
function noticeCopyrights(notice) {
  return (notice.match(/(copyright\b|\(c\)|©)[^;|()\n]*(\([^)\n]*\)[^;|()\n]*)?/gi) || [])
    .map((c) => c.replace(/\.?\s+licensed\b.*$/i, '').replace(/[\s.,]+$/, '')).filter((c) => /\w{2}/.test(c.replace(/^(copyright|\(c\)|©)/i, '')));
}

// A copyright statement without its "Copyright (c)" words, as Debian's format writes it.
function holder(line) {
  return line.replace(/^(copyright\b\s*)?(\(c\)|©)?\s*/i, '').trim();
}

function addCopyright(list, line) {
  const key = holder(line).toLowerCase().replace(/[^a-z0-9]+/g, ' ').trim();
  if (!list.some((c) => holder(c).toLowerCase().replace(/[^a-z0-9]+/g, ' ').trim().includes(key))) list.push(line);
}

// The licences named by a notice comment beside the package's own (code taken from another
// project keeps that project's licence).
function noticeLicenses(notice) {
  const found = [];
  if (/apache\.org\/licenses|apache-2\.0|apache license/i.test(notice)) found.push('Apache-2.0');
  if (/licensed mit|\bmit\b licen[sc]e|@license mit/i.test(notice)) found.push('MIT');
  return found;
}

function npmEntry(ui, name, uses) {
  const files = uses.filter((u) => u.file).map((u) => u.file);
  const dir = path.join(ui, 'node_modules', name);
  if (!fs.existsSync(path.join(dir, 'package.json'))) fail(name + ' is not installed in ui/node_modules (run scripts/deps)');
  const pkg = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
  const spdx = typeof pkg.license === 'string' ? pkg.license : '';
  if (!spdx) fail(name + ' names no licence in its package.json');
  const notices = [];
  for (const f of files) for (const n of headerNotices(path.join(ui, 'node_modules', f))) if (!notices.includes(n)) notices.push(n);

  const file = licenseFile(dir);
  let text;
  let copyrights;
  if (file) {
    text = fs.readFileSync(file, 'utf8').trim();
    copyrights = copyrightLines(text);
  } else {
    // A package that ships no licence file: the standard text of the licence it names, and the
    // copyright lines of its bundled files.
    const common = path.join(COMMON_LICENSES, spdx);
    if (!fs.existsSync(common)) fail(name + ' ships no licence file and ' + common + ' does not exist');
    text = null;
    copyrights = [];
  }
  for (const n of notices) for (const c of noticeCopyrights(n)) addCopyright(copyrights, c);
  if (!copyrights.length) fail('no copyright line found for ' + name);
  const licenses = [spdx];
  for (const n of notices) for (const l of noticeLicenses(n)) if (!licenses.includes(l)) licenses.push(l);
  return {
    name,
    version: pkg.version,
    origin: 'npm package "' + name + '"',
    use: uses.length ? uses.map((u) => (u.file ? u.file : 'data made from it at build time') + ' in ' + u.served).join(', ')
      : 'not bundled',
    copyrights,
    licenses,
    notices,
    texts: text ? [{ name: spdx, text }] : [],
    deb: { files: 'ui/node_modules/' + name + '/*' },
  };
}

// --- Outputs ------------------------------------------------------------------------------------

// The bundle's list, "served name=package/file" (or "served name=package" for data made from a
// package), grouped by package.
function bundledPackages(bundled, dependencies) {
  const byPackage = {};
  for (const item of bundled.split('|').filter(Boolean)) {
    const [served, file] = item.includes('=') ? item.split('=') : [item, item];
    const parts = file.split('/');
    const name = parts[0].startsWith('@') ? parts.slice(0, 2).join('/') : parts[0];
    if (!dependencies.includes(name)) fail(file + ' is bundled but ' + name + ' is not a dependency in ui/package.json');
    (byPackage[name] = byPackage[name] || []).push({ served, file: file === name ? null : file });
  }
  return byPackage;
}

function commonLicenseText(name) {
  const file = path.join(COMMON_LICENSES, name);
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').trim() : null;
}

// A long line broken at spaces within 80 columns, the rest indented.
function wrap(text) {
  const lines = [];
  let line = '';
  for (const word of text.split(' ')) {
    if (line && line.length + 1 + word.length > 78) {
      lines.push(line);
      line = '  ' + word;
    } else {
      line = line ? line + ' ' + word : word;
    }
  }
  return lines.concat(line);
}

// The name a reader knows: Debian calls the MIT licence "Expat".
function shownName(name) {
  return /^expat$/i.test(name) ? 'MIT' : name;
}

function noticesText(version, platform, entries, ownLicense) {
  const out = [];
  out.push('Tovo ' + version + (platform === 'windows' ? ' for Windows' : '') + ' and the software it contains');
  out.push('');
  out.push('Tovo is distributed under the MIT License:');
  out.push('', ownLicense.trim(), '');
  out.push('The program contains the following software of other authors, each under its own');
  out.push('licence.');
  const appendix = new Set();
  for (const e of entries) {
    out.push('', RULE, e.name + ' ' + e.version, RULE);
    out.push(...wrap('Licence: ' + [...new Set(e.licenses.map(shownName))].join(' and ')));
    out.push('From: ' + e.origin);
    out.push('Used as: ' + e.use);
    out.push('Copyright:');
    for (const c of e.copyrights) out.push('  ' + c);
    if (e.notices && e.notices.length) {
      out.push('Notices in the bundled files:');
      for (const n of e.notices) for (const l of n.split('\n')) out.push('  ' + l);
    }
    if (e.remark) out.push('', e.remark);
    for (const t of e.texts) out.push('', '[' + shownName(t.name) + ']', t.text);
    for (const l of e.licenses) {
      if (!e.texts.some((t) => t.name.toLowerCase() === l.toLowerCase()) && commonLicenseText(l)) {
        out.push('', 'The text of the ' + l + ' licence is at the end of this file.');
        appendix.add(l);
      }
    }
  }
  for (const l of appendix) out.push('', RULE, 'Licence text: ' + l, RULE, commonLicenseText(l));
  return out.join('\n') + '\n';
}

// DEP-5 names: Expat for the MIT licence; Apache-2.0 refers to the copy every Debian system has.
function debName(spdx) {
  return /^mit$/i.test(spdx) ? 'Expat' : spdx;
}

function indent(text) {
  return text.split('\n').map((l) => (l.trim() ? ' ' + l : ' .')).join('\n');
}

function copyrightText(entries, ownLicense) {
  const expat = ownLicense.replace(/^MIT License\s*\n\s*Copyright[^\n]*\n/, '').trim();
  const out = [];
  out.push('Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/');
  out.push('Upstream-Name: Tovo');
  out.push('Upstream-Contact: ' + MAINTAINER);
  out.push('');
  out.push('Files: *');
  out.push('Copyright: ' + ownLicense.split('\n').find((l) => /^Copyright/.test(l)).replace(/^Copyright\s*(\(c\))?\s*/i, ''));
  out.push('License: Expat');
  const used = new Set(['Expat']);
  for (const e of entries) {
    const names = e.licenses.map(debName);
    names.forEach((n) => used.add(n));
    out.push('');
    out.push('Files: ' + e.deb.files);
    out.push('Copyright: ' + e.copyrights.map(holder).join('\n '));
    out.push('License: ' + names.join(' and '));
    out.push('Comment: ' + e.name + ' ' + e.version + ', compiled into /usr/bin/tovo (' + e.use + ').');
  }
  for (const name of used) {
    out.push('');
    out.push('License: ' + name);
    if (name === 'Expat') {
      out.push(indent(expat));
    } else if (commonLicenseText(name)) {
      out.push(' On Debian systems, the complete text of this licence can be found in');
      out.push(' ' + path.join(COMMON_LICENSES, name) + '.');
    } else {
      const text = entries.flatMap((e) => e.texts).find((t) => debName(t.name) === name);
      if (!text) fail('no text for licence ' + name);
      out.push(indent(text.text));
    }
  }
  return out.join('\n') + '\n';
}

function write(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file + '.part', text);
  fs.renameSync(file + '.part', file);
}

function dpkgVersion(pkg) {
  try {
    return execFileSync('dpkg-query', ['-W', '-f=${Version}', pkg], { encoding: 'utf8' }).trim();
  } catch (e) {
    return 'unknown';
  }
}

function main() {
  const a = args(process.argv);
  const ui = path.resolve(a.ui);
  const manifest = JSON.parse(fs.readFileSync(path.join(ui, 'package.json'), 'utf8'));
  const dependencies = Object.keys(manifest.dependencies || {}).sort();
  const bundled = bundledPackages(a.bundled, dependencies);
  const entries = dependencies.map((name) => npmEntry(ui, name, bundled[name] || []));

  const abi = fs.existsSync(NLOHMANN_VERSION) ? fs.readFileSync(NLOHMANN_VERSION, 'utf8') : '';
  const v = ['MAJOR', 'MINOR', 'PATCH'].map((k) => (abi.match(new RegExp('NLOHMANN_JSON_VERSION_' + k + '\\s+(\\d+)')) || [])[1]);
  if (v.includes(undefined)) fail(NLOHMANN_VERSION + ' names no version (run scripts/deps)');
  const json = dep5Entry(NLOHMANN_DOC, (files) => files.some((f) => f === '*' || f.startsWith('include/')));
  entries.push({
    name: 'nlohmann/json',
    version: v.join('.'),
    origin: "Debian's nlohmann-json3-dev (headers compiled into the program)",
    use: 'the JSON documents of the host',
    ...json,
    deb: { files: 'include/nlohmann/*' },
  });

  if (a.platform === 'windows') {
    const runtime = dep5Entry(MINGW_DOC, (files) => files.some((f) => f === '*' || f.startsWith('mingw-w64-crt/') ||
      (f.startsWith('mingw-w64-libraries/winpthreads/') && !f.includes('/tests_'))));
    entries.push({
      name: 'MinGW-w64 runtime and winpthreads',
      version: dpkgVersion('mingw-w64-x86-64-dev'),
      origin: "Debian's mingw-w64-x86-64-dev (linked statically into tovo.exe)",
      use: 'the C runtime start-up code and the threads of the Windows program',
      ...runtime,
    });
    entries.push({
      name: 'GCC runtime libraries (libgcc, libstdc++)',
      version: dpkgVersion('gcc-mingw-w64-x86-64-posix-runtime'),
      origin: "Debian's gcc-mingw-w64-x86-64-posix-runtime (linked into tovo.exe)",
      use: 'the C++ standard library of the Windows program',
      copyrights: ['Copyright (C) Free Software Foundation, Inc.'],
      licenses: ['GPL-3.0-or-later WITH GCC-exception-3.1'],
      texts: [],
      remark: 'The GCC Runtime Library Exception lets a program compiled with GCC be passed on\n' +
        'under terms of its own choice; it asks for no notice. Listed to be complete.',
    });
  }

  const own = fs.readFileSync(a.license, 'utf8');
  write(a.notices, noticesText(a.version, a.platform, entries, own));
  if (a.copyright) write(a.copyright, copyrightText(entries, own));
}

main();
