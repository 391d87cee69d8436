// Developer aid, not part of the build or the tests: renders Mermaid files with mermaid.js in
// headless Chromium, to compare our renderer's output with the reference look.
//
//   npm install mermaid@11 playwright-core      (in a scratch folder; NODE_PATH to it)
//   npm install @mermaid-js/mermaid-zenuml      (optional: ZenUML diagrams, registered when found)
//   apt install chromium
//   node render-reference.mjs OUT_DIR [--dark] FILE.mmd...
//
// Writes OUT_DIR/NAME.ref.svg and OUT_DIR/NAME.ref.png for each file.
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const require = createRequire(join(process.env.NODE_PATH ?? process.cwd(), 'x.js'));
const { chromium } = require('playwright-core');
const mermaidScript = require.resolve('mermaid/dist/mermaid.min.js');
// The ZenUML plugin is optional; its browser bundle sets globalThis['mermaid-zenuml'].
let zenumlScript = null;
try {
  zenumlScript = require.resolve('@mermaid-js/mermaid-zenuml/dist/mermaid-zenuml.min.js');
} catch {
  zenumlScript = null;
}

const args = process.argv.slice(2);
const outDir = args.shift();
const dark = args[0] === '--dark' ? (args.shift(), true) : false;

// A fresh profile folder for every run.
const profile = mkdtempSync(join(tmpdir(), 'mermaid-ref-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const page = await browser.newPage();
// A page of its own file rather than about:blank: the ZenUML plugin reads localStorage, which
// a blank page refuses.
const pageFile = join(profile, 'page.html');
writeFileSync(pageFile, `<html><body style="margin:0;background:${dark ? '#333' : '#fff'}">
  <div id="out"></div></body></html>`);
await page.goto(pathToFileURL(pageFile).href);
await page.addScriptTag({ path: mermaidScript });
if (zenumlScript)
  await page.addScriptTag({ path: zenumlScript });
await page.evaluate((theme) => {
  window.mermaid.initialize({
    startOnLoad: false, look: 'classic', layout: 'dagre', theme, handDrawnSeed: 1,
    htmlLabels: false, flowchart: { htmlLabels: false }, securityLevel: 'strict',
  });
}, dark ? 'dark' : 'default');
if (zenumlScript)
  await page.evaluate(() => window.mermaid.registerExternalDiagrams([globalThis['mermaid-zenuml']]));

for (const file of args) {
  const name = basename(file).replace(/\.mmd$/, '') + (dark ? '-dark' : '');
  const text = readFileSync(file, 'utf8');
  const svg = await page.evaluate(async (source) => {
    try {
      const { svg } = await window.mermaid.render('ref' + Math.floor(Math.random() * 1e9), source);
      document.getElementById('out').innerHTML = svg;
      return svg;
    } catch (e) {
      return 'ERROR ' + e.message;
    }
  }, text);
  if (svg.startsWith('ERROR')) {
    console.error(`${file}: ${svg}`);
    continue;
  }
  writeFileSync(join(outDir, `${name}.ref.svg`), svg);
  const element = await page.$('#out svg');
  await element.screenshot({ path: join(outDir, `${name}.ref.png`) });
  console.log(`${name}: done`);
}
await browser.close();
