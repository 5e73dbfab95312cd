// Copies and pastes a block of cells in HyperFormula (the spreadsheet engine from npm), timing each call.
// Usage: node hf_copy_paste.js COLS ROWS ; the same values as the workbook benchmark: every 100th cell a
// formula, odd cells numbers, the rest texts. Prints {"copy_ms": T, "paste_ms": T, "cells": N}.
'use strict';
const path = require('path');
const { HyperFormula } = require(path.join(__dirname, 'node_modules', 'hyperformula'));

const cols = parseInt(process.argv[2] || '250', 10);
const rows = parseInt(process.argv[3] || '4000', 10);
const data = [];
for (let r = 0; r < rows; ++r) {
  const row = new Array(cols);
  for (let c = 0; c < cols; ++c) {
    const k = c * rows + r;
    if (k % 100 === 0) row[c] = '=B2+' + (r % 50);
    else if (k % 2) row[c] = k * 0.25;
    else row[c] = 'text ' + k;
  }
  data.push(row);
}
const hf = HyperFormula.buildFromSheets({ Source: data, Target: [] }, { licenseKey: 'gpl-v3', maxRows: 70000 });
const source = hf.getSheetId('Source');
const target = hf.getSheetId('Target');
const t0 = process.hrtime.bigint();
hf.copy({ start: { sheet: source, col: 0, row: 0 }, end: { sheet: source, col: cols - 1, row: rows - 1 } });
const t1 = process.hrtime.bigint();
hf.paste({ sheet: target, col: 2, row: 3 });
const t2 = process.hrtime.bigint();
const ms = (a, b) => Number(b - a) / 1e6;
// The pasted block must hold the source's values.
if (hf.getCellValue({ sheet: target, col: 3, row: 4 }) !== hf.getCellValue({ sheet: source, col: 1, row: 1 })) process.exit(3);
console.log(JSON.stringify({ copy_ms: ms(t0, t1), paste_ms: ms(t1, t2), cells: cols * rows }));
