// Formats numbers with the ssf package: reads {"formats": [...], "values": [...]} on stdin and
// writes one line per (format, value), formats outer. With "--bench N", times N formats of each.
const path = require('path');
const SSF = require(path.join(__dirname, 'node_modules', 'ssf'));
let input = '';
process.stdin.on('data', (d) => { input += d; });
process.stdin.on('end', () => {
  const job = JSON.parse(input);
  if (job.bench) {
    const t0 = process.hrtime.bigint();
    let total = 0;
    for (const f of job.formats)
      for (let i = 0; i < job.bench; ++i)
        total += SSF.format(f, job.values[i % job.values.length]).length;
    const t1 = process.hrtime.bigint();
    process.stdout.write(JSON.stringify({ ns: Number(t1 - t0), total }) + '\n');
    return;
  }
  const out = [];
  for (const f of job.formats)
    for (const v of job.values)
      out.push(SSF.format(f, v));
  process.stdout.write(out.join('\n') + '\n');
});
