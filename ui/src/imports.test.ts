// The page's modules import one way: a module that reaches itself again
// through its imports (types included) is a circle that a reader has to hold
// whole, and that breaks as soon as one of its modules runs code at load.
import fs from 'node:fs';
import path from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const root = path.resolve(import.meta.dirname);

function sources(folder: string): string[] {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return sources(full);
    return /\.tsx?$/.test(entry.name) ? [full] : [];
  });
}

/** The page's own module a relative import names, or null for a package's. */
function resolved(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = path.resolve(path.dirname(from), specifier);
  const candidates = [base, `${base}.ts`, `${base}.tsx`, path.join(base, 'index.ts'), path.join(base, 'index.tsx')];
  return candidates.find((file) => fs.existsSync(file) && fs.statSync(file).isFile()) ?? null;
}

/** Every circle of imports, each as the modules around it. */
function circles(files: string[]): string[][] {
  const imports = new Map(
    files.map((file) => [
      file,
      ts
        .preProcessFile(fs.readFileSync(file, 'utf8'), true, true)
        .importedFiles.map((imported) => resolved(file, imported.fileName))
        .filter((found): found is string => found !== null),
    ]),
  );
  const found: string[][] = [];
  const done = new Set<string>();
  const open: string[] = [];
  const visit = (file: string) => {
    open.push(file);
    for (const next of imports.get(file) ?? []) {
      const at = open.indexOf(next);
      if (at >= 0) found.push([...open.slice(at), next].map((f) => path.relative(root, f)));
      else if (!done.has(next)) visit(next);
    }
    open.pop();
    done.add(file);
  };
  for (const file of files) if (!done.has(file)) visit(file);
  return found;
}

describe('imports', () => {
  it('no module of the page reaches itself through its imports', () => {
    expect(circles(sources(root)).map((circle) => circle.join(' → '))).toEqual([]);
  });
});
