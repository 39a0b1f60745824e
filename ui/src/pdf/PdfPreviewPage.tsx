// The full-window preview of the sample receipt (page query preview=pdf).
// Not drawn yet: the page stays empty until the receipt document exists.
export function PdfPreviewPage() {
  return null;
}
