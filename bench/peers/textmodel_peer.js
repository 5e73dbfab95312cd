// Peer of the text model benchmark: the same edits on a piece tree, timed inside node.
// Usage: node textmodel_peer.js <text file> <block file>; prints one JSON line.
'use strict';
const fs = require('fs');
const path = require('path');
const { PieceTreeTextBufferBuilder } = require(path.join(__dirname, 'node_modules', 'vscode-textbuffer'));

const text = fs.readFileSync(process.argv[2], 'latin1');
const block = fs.readFileSync(process.argv[3], 'latin1');
const builder = new PieceTreeTextBufferBuilder();
for (let i = 0; i < text.length; i += 65536)
  builder.acceptChunk(text.substring(i, i + 65536));
const tree = builder.finish(true).create(1 /* LF */);

const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;
const rounds = 20;
let paste = 0;
let undo = 0;
for (let r = 0; r < rounds; r++) {
  const at = tree.getOffsetAt(500001, 1);
  let t0 = process.hrtime.bigint();
  tree.insert(at, block, true);
  paste += ms(t0);
  t0 = process.hrtime.bigint();
  tree.delete(at, block.length);
  undo += ms(t0);
}
const chars = 2000;
let t0 = process.hrtime.bigint();
for (let i = 0; i < chars; i++)
  tree.insert(tree.getOffsetAt(900001, 5 + i), 'x', true);
const type = ms(t0) * 1000 / chars;
process.stdout.write(JSON.stringify({ paste_ms: paste / rounds, undo_ms: undo / rounds, type_us: type, lines: tree.getLineCount() }) + '\n');
