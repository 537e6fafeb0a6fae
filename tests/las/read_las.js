// Reads a LAS file with las-js and prints what that reader understood, one fact per line, for
// the format tests to compare with the table of the same conversion.
'use strict';

const fs = require('fs');
const { Las } = require('las-js');

async function main() {
    const path = process.argv[2];
    if (!path) throw new Error('usage: node read_las.js FILE.las [ENCODING]');
    // The default file is ASCII; latin1 keeps any stray byte visible instead of failing. A file
    // written with another encoding names it as the second argument.
    const encoding = process.argv[3] || 'latin1';
    const las = new Las(fs.readFileSync(path, encoding), { loadFile: false });
    const [version, wrap] = await las.metadata();
    const curves = await las.header();
    const well = await las.wellParams();
    const rows = await las.data();
    const lines = [
        `version ${version}`,
        `wrap ${wrap}`,
        `curves ${curves.join(' ')}`,
        `rows ${rows.length}`,
    ];
    for (const key of ['STRT', 'STOP', 'STEP', 'NULL', 'COMP', 'WELL', 'DATE']) {
        lines.push(`well ${key} ${key in well ? well[key].value : '(missing)'}`);
    }
    const params = await las.curveParams();
    for (const name of curves) {
        lines.push(`curve ${name} ${name in params ? params[name].description : '(missing)'}`);
    }
    for (const row of rows) lines.push(`row ${row.map(String).join(' ')}`);
    process.stdout.write(lines.join('\n') + '\n');
}

main().catch((e) => {
    process.stderr.write(`read_las.js: ${e && e.stack ? e.stack : e}\n`);
    process.exit(1);
});
