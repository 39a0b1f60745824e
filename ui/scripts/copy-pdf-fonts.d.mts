export function pdfFontSources(): Array<[string, string]>;
export function copyPdfFonts(out: string): void;
