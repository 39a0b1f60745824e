// The receipt document and the actions built on it. Importing this module
// registers the PDF fonts, once per page load.
import { ensurePdfFonts } from './fonts';

ensurePdfFonts();

export { printReceipt, saveReceiptPdf } from './actions';
export { gatherReceiptContext, type ReceiptRenderContext } from './context';
export { ensurePdfFonts, pdfFontBasePath, registerPdfFonts } from './fonts';
export { PdfPreviewPage } from './PdfPreviewPage';
export { ReceiptDocument, receiptDocumentTitle, type ReceiptDocumentProps } from './ReceiptDocument';
export { renderReceiptPdf, renderReceiptPreviewUrl } from './render';
export { previewSampleReceipt } from './sample';
export { pdfColors, receiptStyles } from './styles';
export { useShownPreview } from './useShownPreview';
