-- The orders' server-owned fields: both the terminal's amount due and the rounds' notes stay the
-- server's to write.
DROP TRIGGER orders_guard ON public.orders;
CREATE TRIGGER orders_guard BEFORE UPDATE ON public.orders FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'merchant_id', 'table_id', 'session_id', 'order_number',
    'status', 'paid', 'subtotal', 'tax_amount', 'total_amount', 'tax_details', 'business_date',
    'last_printed_round', 'confirmed_at', 'completed_at', 'cancelled_at', 'created_at', 'paid_base', 'amount_paid',
    'cancelled_by', 'cancelled_by_name', 'terminal_due', 'round_notes');
