// Adds up the JUnit reports every suite writes under test-results/ and prints one closing line.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2] ?? 'test-results';
let passed = 0;
let failed = 0;
let skipped = 0;
const failedCases = new Map();
for (const name of readdirSync(dir).filter((n) => n.endsWith('.xml')).sort()) {
  const xml = readFileSync(join(dir, name), 'utf8');
  let p = 0, f = 0, s = 0;
  for (const m of xml.matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = m[2] ?? '';
    if (/<(failure|error)\b/.test(body)) f++;
    else if (/<skipped\b/.test(body)) s++;
    else p++;
  }
  console.log(`  ${name}: ${p} passed, ${f} failed, ${s} skipped`);
  passed += p; failed += f; skipped += s;
  failedCases.set(name, f);
}
// A run that failed with no failed case in its reports failed outside them: it counts as one.
const failedRuns = join(dir, 'failed-runs');
for (const line of existsSync(failedRuns) ? readFileSync(failedRuns, 'utf8').split('\n').filter(Boolean) : []) {
  const [run, ...reports] = line.split(' ');
  if (reports.some((r) => (failedCases.get(r) ?? 0) > 0)) continue;
  console.log(`  ${run}: failed outside its test cases (a hook, a crash, a build or a hang; see its output)`);
  failed++;
}
console.log(`${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed > 0 ? 1 : 0);
