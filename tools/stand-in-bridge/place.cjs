// Puts a bridge program where the register's host looks for one: an executable file that runs a
// module of this repository with this Node. `make run` places the stand-in bridge beside the
// register it builds (node tools/stand-in-bridge/place.cjs PROGRAM); the desktop tests place their
// fake the same way.
const { chmodSync, mkdirSync, renameSync, writeFileSync } = require('node:fs');
const { dirname, join, resolve } = require('node:path');

/** Writes `program` whole (a host may start it at any moment), running `module` when started. */
function placeBridge(program, module) {
  mkdirSync(dirname(program), { recursive: true });
  const temporary = `${program}.${process.pid}.tmp`;
  writeFileSync(temporary, `#!${process.execPath}\nrequire(${JSON.stringify(resolve(module))});\n`);
  chmodSync(temporary, 0o755);
  renameSync(temporary, program);
}

if (require.main === module) {
  const program = process.argv[2];
  if (!program) {
    process.stderr.write('usage: node tools/stand-in-bridge/place.cjs PROGRAM\n');
    process.exit(2);
  }
  placeBridge(resolve(program), join(__dirname, 'bridge.cjs'));
}

module.exports = { placeBridge };
