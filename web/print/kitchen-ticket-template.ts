import { BOLD_14, BOLD_16, RULE, block, rowHtml } from './html-parts';
import type { KitchenTicketView } from './print-views';
import { dateTime, digits, text } from './print-text';

/**
 * A ticket for one kitchen station: large type, no prices, no brand line. The count never breaks,
 * so the cook always reads how many; a unit too long to sit beside it goes under it (the style
 * sheet keeps the count column to less than half the ticket, so the names keep their room).
 */
export function renderKitchenTicketHtml(view: KitchenTicketView): string {
  const cell = `style="${BOLD_14}"`;
  const lines = view.lines
    .map(
      (line) =>
        `<tr><td class="name" ${cell}>${text(line.kalaName)}</td>` +
        `<td class="center count" ${cell}><span class="count-n">${digits(line.teadad)}</span> ` +
        `<span class="count-unit">${text(line.vahedName)}</span></td></tr>`,
    )
    .join('');
  return (
    block(text(view.istgahName), 'center doc-head', BOLD_16) +
    RULE +
    (view.mizName ? rowHtml('میز', text(view.mizName), '', BOLD_14) : '') +
    rowHtml('اپراتور', text(view.karbarName)) +
    rowHtml('ساعت', dateTime(view.tarikh)) +
    RULE +
    `<table class="ticket-lines"><tbody>${lines}</tbody></table>`
  );
}
