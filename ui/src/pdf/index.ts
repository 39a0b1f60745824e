// The receipt document and the actions built on it, without the layout
// library itself: that loads with the first document (see engine.ts). The
// document's parts (ReceiptDocument, styles, fonts) are imported from their
// own modules, which bring the library in.
export { printReceipt, saveReceiptPdf } from './actions';
export { gatherReceiptContext, type ReceiptRenderContext } from './context';
export { renderReceiptPdf, renderReceiptPreviewUrl } from './engine';
export { PdfPreviewPage } from './PdfPreviewPage';
export { PreviewBox } from './PreviewBox';
export { previewSampleReceipt } from './sample';
export { useShownPreview } from './useShownPreview';
